#pragma once
// Desktop services: screen capture, help launch, opening an address, and mail. The desktop access
// (desktop_access.h) grabs the screen, opens the address and is told of each help and address
// call; the mail service can be put in place by another.

#include "ui/desktop_access.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace vt::ui {

// ----- screen capture -----
// The whole virtual screen; where none can be grabbed (offscreen), a blank picture of the screen
// size (Screen::width() / 15 by Screen::height() / 15). Raises error 481 ("Invalid picture") when
// the capture failed.
QImage captureScreen();
// Saves a picture as a BMP file; raises 75 when it cannot be written.
void savePictureBmp(const QImage& picture, const QString& path);

// ----- help -----
constexpr int32_t HH_DISPLAY_TOPIC = 0;
constexpr int32_t HH_HELP_CONTEXT = 15;
// HtmlHelpA(owner, path, command, data): "file>window" paths are cut at ">" (blanks trimmed around
// both parts). The help ships as an HTML folder beside the ".chm" name ("VtHelp.chm" -> folder
// "VtHelp" holding "index.html" and "context.map" lines "number=page.html"); the page opens in the
// program's help window (ui/helpwindow.h). A context number without a line opens "index.html".
// Returns a nonzero number standing for the help window, or 0 (and opens nothing) when the page
// is missing; lastHelpPage() then names the page that was looked for.
int32_t HtmlHelpA(int32_t owner, const QString& path, int32_t command, int32_t data);

// ----- open address -----
// ShellExecuteA(owner, "open", file, ...): opens the document or address with the desktop's handler.
int32_t ShellExecuteA(int32_t owner, const QString& operation, const QString& file, const QString& parameters,
                      const QString& folder, int32_t showCommand);


// ----- mail -----
struct MailMessage {
    QString to;
    QString subject;
    QString body;
    QString attachmentPath;
    QByteArray attachmentBytes;  // read when sent (before the caller deletes the file)
};

// The mail service the report form uses: sign on (may fail or be cancelled), send, sign off.
class MailService {
public:
    virtual ~MailService() = default;
    // User name as the old session took it; false when no mail session can be opened.
    virtual bool signOn(const QString& userName) = 0;
    // False when the message could not be sent.
    virtual bool send(const MailMessage& message) = 0;
    virtual void signOff() = 0;
};

// The service in use: by default a sendmail-compatible program (found on the path, or named by
// VANTREL_SENDMAIL), which receives a MIME message with the attachment.
MailService& mailService();
void setMailService(std::shared_ptr<MailService> service);  // nullptr: back to the default

}  // namespace vt::ui
