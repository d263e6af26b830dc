#pragma once
// The message text that the zip and unzip classes share: what the last archive or extraction
// call reported, one text per thread.

#include <QString>

namespace vt::zip {

QString messageText();
void clearMessageText();
void appendMessageText(const QString& text);
void setMessageText(const QString& text);

}  // namespace vt::zip
