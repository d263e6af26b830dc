#pragma once
// A network between the tests and their PostgreSQL server that fails when told to: a TCP relay
// that cuts a connection right after the client sent a statement holding a marker text, either
// before the server's answer reaches the client (the client never hears it, though the server
// did the work) or at the client's next message after the answer.
//
//   CutProxy net;                                        // net.server(): "127.0.0.1:<port>"
//   net.arm("_commit\"($1", CutProxy::Cut::BeforeAnswer);
//   ... a commit through net.server() fails as a lost connection; the server committed.
//   net.stop();   // as a server that stopped: every connection cut, new ones closed at once
//   net.start();  // and back

#include "olap/testing/pg_test_server.h"

#include <QByteArray>
#include <QString>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt::olap::testing {

class CutProxy {
public:
    enum class Cut { None, BeforeAnswer, AfterAnswer };

    CutProxy() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~CutProxy() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        // A relay that is handed a message while the proxy stops takes the lock to read what it is
        // armed with: join them without holding it.
        std::vector<std::thread> relays;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            relays.swap(relays_);
        }
        for (std::thread& t : relays) t.join();
    }
    CutProxy(const CutProxy&) = delete;
    CutProxy& operator=(const CutProxy&) = delete;

    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // `after`, when given: only on a connection that sent it before the marker (publishing sends a
    // COMMIT on each of its connections; the one of the publishing transaction inserts the cube).
    void arm(const QByteArray& marker, Cut how, const QByteArray& after = QByteArray()) {
        std::lock_guard<std::mutex> lock(mutex_);
        marker_ = marker;
        after_ = after;
        how_ = how;
        cuts_ = 0;
    }
    // How many connections it cut since armed.
    int cuts() const { return cuts_; }
    // Whether cancel requests are dropped: the server never hears them, as of a server that does
    // not answer a cancel.
    void dropCancels(bool drop) { dropCancels_ = drop; }
    // The server stops: the connections through the proxy are cut (answered when it returns) and
    // new ones are closed as soon as they are made, until start().
    void stop() {
        down_ = true;
        while (live_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void start() { down_ = false; }

private:
    void acceptLoop() {
        while (!stopping_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            if (down_) {
                ::close(client);
                continue;
            }
            ++live_;
            std::lock_guard<std::mutex> lock(mutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }

    void relay(int client) {
        const QString target = testServer();
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(target.section(QLatin1Char(':'), 1).toInt()));
        if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(server);
            ::close(client);
            --live_;
            return;
        }
        QByteArray seen;  // the client's recent bytes, where the marker is looked for
        bool primed = false;  // `after` was seen
        enum { Waiting, Sent, Answered } state = Waiting;
        char buffer[65536];
        while (!stopping_ && !down_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 200) <= 0) continue;
            if (fds[0].revents) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                // A cancel request: its length (16) and code (1234, 5678) open the connection.
                static constexpr unsigned char kCancel[] = {0, 0, 0, 16, 0x04, 0xd2, 0x16, 0x2e};
                if (dropCancels_ && !primed && seen.isEmpty() && n >= 8 && std::memcmp(buffer, kCancel, sizeof kCancel) == 0) break;
                if (state == Answered) {
                    ++cuts_;
                    break;  // the client's next message goes nowhere
                }
                if (state == Waiting) {
                    Cut how;
                    QByteArray marker, after;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        how = how_;
                        marker = marker_;
                        after = after_;
                    }
                    seen = (seen + QByteArray(buffer, static_cast<int>(n))).right(1 << 16);
                    if (!primed && !after.isEmpty()) {
                        const qsizetype at = seen.indexOf(after);
                        if (at >= 0) {
                            primed = true;
                            seen = seen.mid(at + after.size());
                        }
                    }
                    if (how != Cut::None && !marker.isEmpty() && (after.isEmpty() || primed) && seen.contains(marker)) {
                        state = Sent;
                        cutHow_ = how;
                        std::lock_guard<std::mutex> lock(mutex_);
                        how_ = Cut::None;  // one connection only
                    }
                }
                if (::send(server, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                if (state == Sent && cutHow_ == Cut::BeforeAnswer) {
                    ++cuts_;
                    break;  // the server answered: the client never hears it
                }
                if (state == Sent) state = Answered;
                if (::send(client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
        }
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
        ::close(client);
        ::close(server);
        --live_;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> down_{false};
    std::atomic<int> live_{0};  // relays running
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> relays_;
    QByteArray marker_, after_;
    Cut how_ = Cut::None;
    Cut cutHow_ = Cut::None;  // the relay's own (one connection is cut)
    std::atomic<int> cuts_{0};
    std::atomic<bool> dropCancels_{false};
};

}  // namespace vt::olap::testing
