/*
 * Answers HTTP clients from one thread that accepts a connection, reads up to the blank line after
 * the headers, notes the request line and sends the scripted bytes. The mutex guards only the
 * reply and the noted requests, which callers share with that thread. The socket and port are set
 * before the thread starts and stay unchanged until it is joined, so they need no lock.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace fuzz {

namespace {

// Bounds how long an idle serve() takes to notice stopping_, and so how long the destructor waits.
constexpr int kPollMilliseconds = 20;
// A request of the postback client is one line and a few headers.
constexpr std::size_t kMaxRequestBytes = std::size_t{64} * 1024;
// Applies to each wait for more bytes, not to the request as a whole.
constexpr int kRequestMilliseconds = 2000;

}  // namespace

LoopbackServer::LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("LoopbackServer: no socket");
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname() below reads the chosen port back into
    // `address`.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("LoopbackServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    // The order matters: closing the listener before the join would leave serve() polling a
    // descriptor that is closed or already reused.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string LoopbackServer::address() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::setReply(std::string bytes) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(bytes);
}

std::vector<std::string> LoopbackServer::takeRequests() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(requests_);
    return taken;
}

void LoopbackServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMilliseconds) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void LoopbackServer::answer(int connection) {
    std::string request;
    char chunk[4096];
    // The limit is checked before each read, so a request can pass it by up to 4095 bytes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, kRequestMilliseconds) <= 0) return;
        const ssize_t got = ::recv(connection, chunk, sizeof(chunk), 0);
        if (got <= 0) return;
        request.append(chunk, static_cast<std::size_t>(got));
    }
    std::string reply;
    {
        std::lock_guard lock(mutex_);
        // Noted before the reply goes out, so a client that has its reply finds its request in
        // takeRequests().
        requests_.push_back(request.substr(0, request.find("\r\n")));
        reply = reply_;
    }
    std::string_view left = reply;
    while (!left.empty()) {
        // Without MSG_NOSIGNAL, a client that has hung up would raise SIGPIPE and end the process
        // by default.
        const ssize_t sent = ::send(connection, left.data(), left.size(), MSG_NOSIGNAL);
        if (sent <= 0) break;  // the client gave up on the reply
        left.remove_prefix(static_cast<std::size_t>(sent));
    }
    // The whole request has been read, so closing now ends the reply cleanly instead of resetting it.
    ::shutdown(connection, SHUT_WR);
}

}  // namespace fuzz
