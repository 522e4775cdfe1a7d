#pragma once
// A real HTTP server on the loopback interface and an ephemeral port, for tests of code that makes
// requests (GET and POST). It records every request (with its raw target, so the order of the query stays visible) and
// answers through the test's handler. hang() makes it keep requests open without an answer until the
// server is released or destroyed, like a server that has stopped responding.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

class LocalHttpServer {
public:
    struct Hit {
        std::string path;
        std::string target;  // path and query exactly as sent
        httplib::Params params;
        std::chrono::steady_clock::time_point at;
        std::string method;
        std::string body;  // what a POST carried, and its media type
        std::string contentType;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, int hitNumber)>;

    explicit LocalHttpServer(Handler handler = {}) : handler_(std::move(handler)) {
        auto take = [this](const httplib::Request& request, httplib::Response& response) {
            int number = 0;
            {
                std::unique_lock lock(mutex_);
                hits_.push_back({request.path, request.target, request.params, std::chrono::steady_clock::now(),
                                 request.method, request.body, request.get_header_value("Content-Type")});
                number = static_cast<int>(hits_.size());
                changed_.notify_all();
                changed_.wait(lock, [this] { return !hanging_; });
            }
            if (handler_) {
                handler_(request, response, number);
            } else {
                response.status = 200;
            }
        };
        server_.Get(".*", take);
        server_.Post(".*", take);
        // One request per connection: a kept-alive connection would hold stop() until its read time-out.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the listening loop has begun would be lost; wait for it.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() { stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void stop() {
        release();
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }

    void hang() {
        std::lock_guard lock(mutex_);
        hanging_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            hanging_ = false;
        }
        changed_.notify_all();
    }

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    [[nodiscard]] std::vector<Hit> hits() const {
        std::lock_guard lock(mutex_);
        return hits_;
    }
    bool waitForHits(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return hits_.size() >= count; });
    }

private:
    Handler handler_;
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Hit> hits_;
    bool hanging_ = false;
};

// A loopback port that nothing listens on (a server was there a moment ago), for refused connections.
inline int closedPort() {
    LocalHttpServer server;
    return server.port();
}

}  // namespace testhttp
