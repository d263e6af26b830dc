/*
 * Grabs the screen, writes pictures as BMP, opens help pages and addresses, and sends mail by
 * piping a MIME message to an outside program. The grab and the opening of addresses go through
 * desktopAccess(), which is told of a help or address call before it is carried out, so it hears
 * of failing ones too. Mail uses one shared service object; signOn must succeed before send,
 * because it finds the program that send starts.
 */
#include "ui/desktop.h"

#include "ui/desktop_access.h"
#include "ui/helpwindow.h"
#include "ui/screen.h"
#include "runtime/error.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <QUuid>

namespace vt::ui {
namespace {

std::shared_ptr<MailService> g_mail;

}  // namespace

QImage captureScreen() {
    // Screen sizes are in twips and the grab in pixels: 15360 twips at 15 a pixel give 1024.
    const QSize size(Screen::width() / kTwipsPerPixel, Screen::height() / kTwipsPerPixel);
    const QImage shot = desktopAccess().captureScreen(size);
    if (shot.isNull()) raiseError(481, QStringLiteral("Invalid picture"));
    return shot;
}

void savePictureBmp(const QImage& picture, const QString& path) {
    if (picture.isNull() || !picture.save(path, "BMP")) raiseError(err::PathFileAccessError);
}

int32_t HtmlHelpA(int32_t owner, const QString& path, int32_t command, int32_t data) {
    QString file = path;
    if (const int cut = static_cast<int>(path.indexOf(QLatin1Char('>'))); cut >= 0) file = path.left(cut).trimmed();
    desktopAccess().desktopCalled({QStringLiteral("HtmlHelpA"), file, command, data});
    // The help folder beside the ".chm" name.
    QFileInfo chm(file);
    const QString folder = chm.absolutePath() + QLatin1Char('/') + chm.completeBaseName();
    QString page = QStringLiteral("index.html");
    if (command == HH_HELP_CONTEXT) {
        QFile map(folder + QStringLiteral("/context.map"));
        if (map.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&map);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                const int eq = static_cast<int>(line.indexOf(QLatin1Char('=')));
                // A line counts only with something before its "="; reading goes on after a match,
                // so the last line for a number wins. With data 12, "12 = a.html" gives "a.html".
                if (eq > 0 && line.left(eq).trimmed().toInt() == data) page = line.mid(eq + 1).trimmed();
            }
        }
    }
    const QString target = folder + QLatin1Char('/') + page;
    // The page shows in the program's own help window, as the old viewer was a window of the
    // program; no outside program is needed.
    setLastHelpPage(target);
    if (!QFileInfo(target).isFile()) return 0;
    return showHelpPage(target);
}

int32_t ShellExecuteA(int32_t owner, const QString& operation, const QString& file, const QString& parameters,
                      const QString& folder, int32_t showCommand) {
    desktopAccess().desktopCalled({QStringLiteral("ShellExecuteA"), file, showCommand, 0});
    // Windows counts a result above 32 as success, and 2 is its code for a file not found.
    return desktopAccess().openAddress(QUrl::fromUserInput(file, folder)) ? 33 : 2;
}


// ----- mail -----

namespace {

// Mail through a sendmail-compatible program: "sendmail -t" reads a MIME message.
class SendmailService : public MailService {
public:
    bool signOn(const QString&) override {
        program_ = qEnvironmentVariable("VANTREL_SENDMAIL");
        if (program_.isEmpty()) program_ = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
        // These folders are often missing from an ordinary user's search path, so they are tried
        // by name.
        if (program_.isEmpty()) program_ = QStandardPaths::findExecutable(QStringLiteral("sendmail"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
        return !program_.isEmpty() && QFileInfo(program_).isExecutable();
    }
    bool send(const MailMessage& m) override {
        if (program_.isEmpty()) return false;
        // A fresh UUID keeps the separator from turning up inside the body, which would cut that
        // part short.
        const QByteArray boundary = "vt-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        QByteArray msg;
        msg += "To: " + m.to.toUtf8() + "\r\n";
        msg += "Subject: " + m.subject.toUtf8() + "\r\n";
        msg += "MIME-Version: 1.0\r\n";
        msg += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
        msg += "--" + boundary + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + m.body.toUtf8() + "\r\n";
        if (!m.attachmentPath.isEmpty()) {
            QFile f(m.attachmentPath);
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QString name = QFileInfo(m.attachmentPath).fileName();
            msg += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + name.toUtf8() + "\"\r\n";
            msg += "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name.toUtf8() + "\"\r\n\r\n";
            const QByteArray b64 = f.readAll().toBase64();
            // MIME allows at most 76 characters on a base64 line: a 100-byte file encodes to 136,
            // written as lines of 76 and 60.
            for (qsizetype i = 0; i < b64.size(); i += 76) msg += b64.mid(i, 76) + "\r\n";
        }
        msg += "--" + boundary + "--\r\n";
        QProcess p;
        p.start(program_, {QStringLiteral("-t")});
        if (!p.waitForStarted(10000)) return false;
        p.write(msg);
        // The program reads to the end of its input, so the channel has to close before the wait;
        // otherwise both sides would wait until the 60 seconds run out.
        p.closeWriteChannel();
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    void signOff() override {}

private:
    QString program_;
};

}  // namespace

// Do not keep the reference across setMailService, which may destroy the old service. After a
// nullptr there, the next call makes a new default service, which needs its own signOn.
MailService& mailService() {
    if (!g_mail) g_mail = std::make_shared<SendmailService>();
    return *g_mail;
}

void setMailService(std::shared_ptr<MailService> service) { g_mail = std::move(service); }

}  // namespace vt::ui
