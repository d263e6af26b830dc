/*
 * Holds the shared text in a thread-local string, so that archives handled on different threads do
 * not mix messages.
 */
#include "tools/VtCompress/zip_messages.h"

namespace vt::zip {

namespace {
thread_local QString t_message;
}

QString messageText() { return t_message; }
void clearMessageText() { t_message.clear(); }
void appendMessageText(const QString& text) { t_message += text; }
void setMessageText(const QString& text) { t_message = text; }

}  // namespace vt::zip
