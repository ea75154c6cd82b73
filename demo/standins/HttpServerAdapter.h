#pragma once

#include "standins/StandinHttp.h"

class QHttpServerRequest;
class QHttpServerResponse;

namespace movari::standins {

// For a service that mounts the stand-ins on its own QHttpServer: the request
// in the stand-ins' form, and a reply as a QHttpServerResponse (a delay or a
// dropped connection is not reproduced there).
RecordedRequest fromHttpServerRequest(const QHttpServerRequest& request);
QHttpServerResponse toHttpServerResponse(const StandinReply& reply);

} // namespace movari::standins
