#pragma once

// A small HTTP server on 127.0.0.1, on a free port, for the version checker's tests. It records
// every request it receives and answers from a script: the n-th request gets the n-th answer
// (the last answer repeats). Each connection is served on its own thread.
// POSIX sockets: the update tests run on Linux (and macOS).

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Plain POSIX sockets (Linux, macOS): blocking where the test wants it, poll() for time-outs.
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace veranto::test
{
class TestHttpServer
{
public:
    enum class Behaviour
    {
        respond, // send `raw`, then close
        hang, // read the request, never answer (until the client or the server closes)
        endless, // send `raw` (headers), then body bytes without end
        closeImmediately, // close without sending anything
        held // read the request, send `raw` only once releaseHeldAnswers() is called
    };

    struct Answer
    {
        Behaviour behaviour = Behaviour::respond;
        std::string raw;
        std::string rawAfterPause; // respond: sent after a pause of 300 ms, if not empty
    };

    static Answer http (int status, const std::string& reason, const std::string& contentType, const std::string& body)
    {
        std::string r = "HTTP/1.1 " + std::to_string (status) + " " + reason + "\r\n";
        r += "Content-Type: " + contentType + "\r\n";
        r += "Content-Length: " + std::to_string (body.size()) + "\r\n";
        r += "Connection: close\r\n\r\n";
        r += body;
        return { Behaviour::respond, r, {} };
    }

    static Answer json (const std::string& body) { return http (200, "OK", "application/json", body); }

    static Answer raw (const std::string& bytes, const std::string& afterPause = {})
    {
        return { Behaviour::respond, bytes, afterPause };
    }

    static Answer hang() { return { Behaviour::hang, {}, {} }; }

    static Answer closeImmediately() { return { Behaviour::closeImmediately, {}, {} }; }

    /** The answer, held until releaseHeldAnswers() (or until the client gives up). */
    static Answer held (Answer answer)
    {
        answer.behaviour = Behaviour::held;
        return answer;
    }

    static Answer endless()
    {
        return { Behaviour::endless,
                 "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n",
                 {} };
    }

    /** Listens on a free port, or on portToUse when it is not 0 (check isListening()). */
    explicit TestHttpServer (std::vector<Answer> script, int portToUse = 0)
        : answers (std::move (script))
        , port (portToUse)
    {
        // Writing to a connection the client has closed must fail, not end the test program.
        std::signal (SIGPIPE, SIG_IGN);

        listenFd = openListener (port);
        acceptThread = std::thread ([this] { acceptLoop(); });
    }

    explicit TestHttpServer (Answer answer, int portToUse = 0)
        : TestHttpServer (std::vector<Answer> { std::move (answer) }, portToUse)
    {
    }

    ~TestHttpServer()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        stopCondition.notify_all();
        acceptThread.join();

        for (auto& t : connectionThreads)
            t.join();

        if (listenFd >= 0)
            ::close (listenFd);
    }

    /** A port on 127.0.0.1 with nobody listening (bound for a moment, then released). */
    static int findUnusedPort()
    {
        int unused = 0;
        const auto fd = openListener (unused);

        if (fd >= 0)
            ::close (fd);

        return unused;
    }

    bool isListening() const { return listenFd >= 0; }
    int getPort() const { return port; }
    juce::String getEndpoint() const { return "http://127.0.0.1:" + juce::String (port); }

    int getRequestCount() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return (int) requests.size();
    }

    /** Everything received on the n-th connection: request line, headers and any bytes after. */
    std::string getRequest (int index) const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return juce::isPositiveAndBelow (index, (int) requests.size()) ? requests[(size_t) index] : std::string();
    }

    /** Connections whose client closed first while the server was hanging or holding its answer. */
    int getHangsEndedByClient() const { return hangsEndedByClient.load(); }

    /** Body bytes the endless answer managed to send. */
    juce::int64 getEndlessBytesSent() const { return endlessBytesSent.load(); }

    /** Held answers go out now, and later ones at once. */
    void releaseHeldAnswers()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            heldAnswersReleased = true;
        }

        stopCondition.notify_all();
    }

private:
    // Binds boundPort (0: any free port) and stores the port bound.
    static int openListener (int& boundPort)
    {
        const auto fd = ::socket (AF_INET, SOCK_STREAM, 0);

        if (fd < 0)
            return -1;

        const int yes = 1;
        ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) boundPort);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 16) != 0
            || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        {
            ::close (fd);
            return -1;
        }

        boundPort = ntohs (address.sin_port);
        return fd;
    }

    static bool waitFor (int fd, short events, int milliseconds)
    {
        pollfd p { fd, events, 0 };
        return ::poll (&p, 1, milliseconds) > 0;
    }

    bool waitForStop (int milliseconds)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return stopCondition.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return stopping; });
    }

    // True once held answers may go; false if the server stops or the client closes first.
    bool waitForRelease (int fd)
    {
        char byte;

        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);

                if (stopCondition.wait_for (lock, std::chrono::milliseconds (20),
                                            [this] { return stopping || heldAnswersReleased; }))
                    return ! stopping;
            }

            if (waitFor (fd, POLLIN, 0) && ::recv (fd, &byte, 1, MSG_PEEK) <= 0)
            {
                ++hangsEndedByClient;
                return false;
            }
        }
    }

    bool isStopping() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return stopping;
    }

    void acceptLoop()
    {
        while (listenFd >= 0 && ! isStopping())
        {
            if (! waitFor (listenFd, POLLIN, 20))
                continue;

            const auto fd = ::accept (listenFd, nullptr, nullptr);

            if (fd < 0)
                continue;

            std::lock_guard<std::mutex> lock (mutex);
            connectionThreads.emplace_back (
                [this, fd]
                {
                    serve (fd);
                    ::close (fd);
                });
        }
    }

    static int sendFlags()
    {
#ifdef MSG_NOSIGNAL
        return MSG_NOSIGNAL;
#else
        return 0;
#endif
    }

    // Sends everything, unless the client goes away or the server stops.
    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            if (isStopping())
                return false;

            if (! waitFor (fd, POLLOUT, 50))
                continue;

            const auto n = ::send (fd, data, size, sendFlags());

            if (n <= 0)
                return false;

            data += n;
            size -= (size_t) n;
        }

        return true;
    }

    void serve (int fd)
    {
        // Read up to the end of the headers (at most 5 s), then anything that follows within
        // 150 ms (a request body, which the checker must not send).
        std::string received;
        char buffer[4096];
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (received.find ("\r\n\r\n") == std::string::npos && juce::Time::getMillisecondCounter() < deadline)
        {
            if (! waitFor (fd, POLLIN, 50))
                continue;

            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

            if (n <= 0)
                break;

            received.append (buffer, (size_t) n);
        }

        if (waitFor (fd, POLLIN, 150))
        {
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);

            if (n > 0)
                received.append (buffer, (size_t) n);
        }

        Answer answer;

        {
            std::lock_guard<std::mutex> lock (mutex);
            answer = answers[juce::jmin (requests.size(), answers.size() - 1)];
            requests.push_back (received);
        }

        if (answer.behaviour == Behaviour::held)
        {
            if (! waitForRelease (fd))
                return;

            answer.behaviour = Behaviour::respond;
        }

        switch (answer.behaviour)
        {
            case Behaviour::respond:
                writeAll (fd, answer.raw.data(), answer.raw.size());

                if (! answer.rawAfterPause.empty() && ! waitForStop (300))
                    writeAll (fd, answer.rawAfterPause.data(), answer.rawAfterPause.size());

                ::shutdown (fd, SHUT_WR);

                // Let the client read everything and close first (no reset on unread data).
                for (int i = 0; i < 100 && ! isStopping(); ++i)
                    if (waitFor (fd, POLLIN, 20) && ::recv (fd, buffer, sizeof (buffer), 0) <= 0)
                        break;
                break;

            case Behaviour::hang:
                while (! waitForStop (20))
                {
                    // Client closed its end: readable with nothing to read.
                    if (waitFor (fd, POLLIN, 0) && ::recv (fd, buffer, sizeof (buffer), 0) <= 0)
                    {
                        ++hangsEndedByClient;
                        break;
                    }
                }
                break;

            case Behaviour::endless:
            {
                if (! writeAll (fd, answer.raw.data(), answer.raw.size()))
                    break;

                const std::string chunk (16384, ' ');

                while (writeAll (fd, chunk.data(), chunk.size()))
                    endlessBytesSent += (juce::int64) chunk.size();

                break;
            }

            case Behaviour::closeImmediately:
            case Behaviour::held: break;
        }
    }

    const std::vector<Answer> answers;
    int listenFd = -1;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopCondition;
    bool stopping = false;
    bool heldAnswersReleased = false;
    std::vector<std::string> requests;
    std::vector<std::thread> connectionThreads;
    std::atomic<int> hangsEndedByClient { 0 };
    std::atomic<juce::int64> endlessBytesSent { 0 };

    std::thread acceptThread;
};
} // namespace veranto::test
