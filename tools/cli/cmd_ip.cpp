/*
 * Registers ip, passing its arguments, standard input and standard output to lookUpAddresses and
 * returning its result.
 */
#include "Command.h"
#include "IpLookups.h"

#include <cstdio>

namespace {

int runIp(const CliContext& ctx) {
    return lookUpAddresses(ctx.home, ctx.args, stdin, stdout);
}

CommandRegistration reg("ip", "ip [ADDRESS...]   look IPv4 addresses (or lines of standard input) up in mvp.dat",
                        runIp);

} // namespace
