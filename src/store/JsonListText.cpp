#include "store/JsonListText.h"

namespace movari {

void JsonListText::append(const JsonObjectText& object) {
    if (m_items.isEmpty())
        m_items.reserve(4096);
    else
        m_items += ',';
    object.appendTo(m_items);
}

} // namespace movari
