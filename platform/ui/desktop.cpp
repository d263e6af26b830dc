#include "ui/desktop.h"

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

bool g_captureFails = false;
QList<DesktopCall> g_calls;
int g_opensNothing = -1;  // -1: decided by the platform
std::shared_ptr<MailService> g_mail;

bool offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
bool opensNothing() { return g_opensNothing < 0 ? offscreen() : g_opensNothing == 1; }

}  // namespace

QImage captureScreen() {
    if (g_captureFails) raiseError(481, QStringLiteral("Invalid picture"));
    const QSize size(Screen::width() / kTwipsPerPixel, Screen::height() / kTwipsPerPixel);
    if (!offscreen()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QPixmap shot = s->grabWindow(0, 0, 0, size.width(), size.height());
            if (!shot.isNull()) return shot.toImage();
        }
    }
    QImage blank(size, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

void savePictureBmp(const QImage& picture, const QString& path) {
    if (picture.isNull() || !picture.save(path, "BMP")) raiseError(err::PathFileAccessError);
}

void setScreenCaptureFailsForTests(bool fails) { g_captureFails = fails; }

int32_t HtmlHelpA(int32_t owner, const QString& path, int32_t command, int32_t data) {
    QString file = path;
    if (const int cut = static_cast<int>(path.indexOf(QLatin1Char('>'))); cut >= 0) file = path.left(cut).trimmed();
    g_calls.append({QStringLiteral("HtmlHelpA"), file, command, data});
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
    g_calls.append({QStringLiteral("ShellExecuteA"), file, showCommand, 0});
    if (opensNothing()) return 33;
    const QUrl url = QUrl::fromUserInput(file, folder);
    return QDesktopServices::openUrl(url) ? 33 : 2;
}

const QList<DesktopCall>& desktopCallLog() { return g_calls; }
void clearDesktopCallLog() { g_calls.clear(); }
void setDesktopOpensNothing(bool on) { g_opensNothing = on ? 1 : 0; }

// ----- mail -----

namespace {

// Mail through a sendmail-compatible program: "sendmail -t" reads a MIME message.
class SendmailService : public MailService {
public:
    bool signOn(const QString&) override {
        program_ = qEnvironmentVariable("VANTREL_SENDMAIL");
        if (program_.isEmpty()) program_ = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
        if (program_.isEmpty()) program_ = QStandardPaths::findExecutable(QStringLiteral("sendmail"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
        return !program_.isEmpty() && QFileInfo(program_).isExecutable();
    }
    bool send(const MailMessage& m) override {
        if (program_.isEmpty()) return false;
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
            for (qsizetype i = 0; i < b64.size(); i += 76) msg += b64.mid(i, 76) + "\r\n";
        }
        msg += "--" + boundary + "--\r\n";
        QProcess p;
        p.start(program_, {QStringLiteral("-t")});
        if (!p.waitForStarted(10000)) return false;
        p.write(msg);
        p.closeWriteChannel();
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    void signOff() override {}

private:
    QString program_;
};

}  // namespace

MailService& mailService() {
    if (!g_mail) g_mail = std::make_shared<SendmailService>();
    return *g_mail;
}

void setMailService(std::shared_ptr<MailService> service) { g_mail = std::move(service); }

bool FakeMailService::signOn(const QString& userName) {
    ++signOns;
    lastUserName = userName;
    return !signOnFails;
}

bool FakeMailService::send(const MailMessage& message) {
    if (sendFails) return false;
    MailMessage m = message;
    QFile f(m.attachmentPath);
    if (!m.attachmentPath.isEmpty() && f.open(QIODevice::ReadOnly)) m.attachmentBytes = f.readAll();
    sent.append(m);
    return true;
}

}  // namespace vt::ui
