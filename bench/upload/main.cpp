// bench_upload [megabytes]: sends one generated file of that size (default
// 500) with Uploader::upload and with `curl -T` to the same PUT host, a
// separate process on loopback, and prints wall time and peak resident memory
// of both. A smaller file is sent too, to show that the uploader's memory does
// not grow with the file. Last line: "ratio: <uploader time / curl time>".
#include "service/Uploader.h"
#include "support/FakeService.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <httplib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace vt;

namespace {

// The .test domain is reserved and has no public DNS entry, so curl and the uploader are both
// given the address for this name. The certificate is issued for the same name, so that it matches
// the URL.
constexpr const char* kHost = "uploads.vellumtide.test";
constexpr int64_t kMegabyte = 1024 * 1024;

void writeFile(const std::filesystem::path& file, int64_t bytes) {
    std::ofstream out(file, std::ios::binary);
    std::vector<uint64_t> block(kMegabyte / sizeof(uint64_t));
    // A xorshift generator: the state must not be zero, or every later word would be zero as well.
    // It carries on from block to block, so the file does not repeat one megabyte over and over.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int64_t written = 0; written < bytes; written += kMegabyte) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        // The last block is cut to what remains: 1.5 MB would be written as one full block and one
        // half.
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min<int64_t>(kMegabyte, bytes - written)));
    }
}

// The PUT host: streams every body, keeps only its length, and answers 200
// when the whole announced body arrived. Runs in a child process so that its
// memory is not counted as the uploader's.
pid_t startPutHost(const test::TestCertificates& certificates, int& port) {
    // The child picks a free port and sends it back through this pipe as a raw int. The parent
    // waits in read until it arrives, so the port is bound when the function returns. If the child
    // dies first, read comes back short and the benchmark exits.
    int channel[2];
    if (::pipe(channel) != 0) std::exit(2);
    // main calls this before it creates the fake service and the uploader, so the child does not
    // inherit a copy of either.
    const pid_t child = ::fork();
    if (child < 0) std::exit(2);
    if (child > 0) {
        ::close(channel[1]);
        if (::read(channel[0], &port, sizeof port) != sizeof port) std::exit(2);
        ::close(channel[0]);
        return child;
    }
    ::close(channel[0]);
    httplib::SSLServer server(certificates.serverCertificate(), certificates.serverKey());
    // Lifts the server's limit on body size, so that it does not turn away a large file.
    server.set_payload_max_length(std::numeric_limits<size_t>::max());
    server.Put("/put/.*", [](const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader) {
        uint64_t received = 0;
        // Only the length of each piece is added up, so the host's memory does not grow with the
        // file. Returning true asks for the next piece.
        reader([&](const char*, size_t length) {
            received += length;
            return true;
        });
        // Compared as text with the announced length, so a request without a Content-Length gets
        // 400 as well. With --fail, curl turns that status into a failed exit, which ends the
        // benchmark.
        const bool complete = std::to_string(received) == request.get_header_value("Content-Length");
        response.status = complete ? 200 : 400;
        response.set_content(std::to_string(received), "text/plain");
    });
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (::write(channel[1], &bound, sizeof bound) != sizeof bound) ::_exit(2);
    ::close(channel[1]);
    // Blocks while the server runs; main ends the child with SIGTERM. Should it return, _exit
    // leaves without running exit handlers or flushing stdio buffers inherited from the parent.
    server.listen_after_bind();
    ::_exit(0);
}

// Peak resident memory of this process since the last reset, in kB.
void resetPeakMemory() {
    // Writing 5 sets the kernel's peak back to the current resident size. The temporary stream is
    // closed at the end of the statement, so the reset takes effect before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}
// Reads the VmHWM line: the number is parsed after the six characters of the label, and strtol
// skips the blanks and stops at the unit. The result is -1 if there is no such line.
long peakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
};

Run uploadWith(const Uploader& uploader, const std::filesystem::path& file, int64_t bytes) {
    UploadItem item;
    item.session.url = file;
    item.identity.contentSha256 = std::string(64, '0');
    item.identity.byteSize = bytes;
    // Without the reset, a small upload after a big one would still show the big one's peak. What
    // the process already holds, the fake service included, remains part of the figure.
    resetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    uploader.upload(item, [](double) {});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return Run{took.count(), peakMemoryKb()};
}

Run curlUpload(const std::filesystem::path& file, const std::filesystem::path& caFile, int port) {
    const std::string target = std::string(kHost) + ":" + std::to_string(port);
    // curl expects host:port:address here, and the entry applies only to this port, so it has to
    // be the same one as in the URL.
    const std::string resolve = target + ":127.0.0.1";
    const std::string url = "https://" + target + "/put/curl";
    // Taken before the fork, so curl's time includes starting its process, whereas the uploader
    // runs inside one that is already up.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("curl", "curl", "-sS", "--fail", "-o", "/dev/null", "--cacert", caFile.c_str(), "--resolve",
                 resolve.c_str(), "-T", file.c_str(), url.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Also catches a curl that could not be started, since the child then exits with 127. A failed
    // transfer ends the benchmark rather than entering a time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "curl failed (status %d)\n", status);
        std::exit(1);
    }
    return Run{took.count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 500;
    const int64_t bytes = megabytes * kMegabyte;
    // A tenth of the size in whole megabytes, but at least one: 500 gives 50, while 5 would give 0
    // and is raised to 1.
    const int64_t smallBytes = std::max<int64_t>(1, megabytes / 10) * kMegabyte;

    test::TempDir dir;
    const auto big = dir / "big.jsonl";
    const auto small = dir / "small.jsonl";
    writeFile(big, bytes);
    writeFile(small, smallBytes);

    test::TestCertificates certificates({kHost});
    const auto caFile = dir / "put-ca.pem";
    certificates.writeCaPem(caFile);
    int port = 0;
    const pid_t host = startPutHost(certificates, port);

    // The service's prepare and complete on the in-process fake; the PUT goes
    // to the child's host.
    test::FakeService service;
    // The reply sends the uploader to the child's host, with the port captured by value. The path
    // must stay under /put/, the only route that host serves.
    service.route("POST", "/api/contribute/uploads", [port](const test::RecordedRequest&, const auto&) {
        return test::FakeReply::ok(R"({"id": "up_1", "upload_url": "https://)" + std::string(kHost) + ":" +
                                   std::to_string(port) +
                                   R"(/put/up_1", "upload_headers": {"content-type": "application/octet-stream"}})");
    });
    // Gives the uploader the same CA file and name mapping that curl gets on its command line, so
    // both reach the host over TLS under the same name.
    HttpClient::TestHooks hooks;
    hooks.extraCaFile = caFile;
    hooks.resolve = {std::string(kHost) + ":" + std::to_string(port) + ":127.0.0.1"};
    auto api = std::make_shared<APIClient>(service.origin(), service.client(),
                                           [] { return std::optional<std::string>(test::FakeService::kDefaultToken); });
    auto ledger = std::make_shared<Ledger>(dir / "ledger.json");
    const Uploader uploader(api, ledger, std::make_shared<const HttpClient>(hooks));

    // A billion seconds is slower than any real round, so the first round replaces each of these.
    Run bestCurl{1e9, 0};
    Run bestUploader{1e9, 0};
    Run smallUploader{1e9, 0};
    for (int round = 0; round < 2; ++round) {
        const Run curl = curlUpload(big, caFile, port);
        const Run ours = uploadWith(uploader, big, bytes);
        const Run oursSmall = uploadWith(uploader, small, smallBytes);
        std::printf("round %d: curl %.3f s, %ld kB; uploader %.3f s, %ld kB; uploader on %lld MB: %.3f s, %ld kB\n",
                    round + 1, curl.seconds, curl.peakKb, ours.seconds, ours.peakKb,
                    static_cast<long long>(smallBytes / kMegabyte), oursSmall.seconds, oursSmall.peakKb);
        // The whole Run is taken over, so the memory printed at the end is that of the fastest
        // round and not the highest seen.
        if (curl.seconds < bestCurl.seconds) bestCurl = curl;
        if (ours.seconds < bestUploader.seconds) bestUploader = ours;
        if (oursSmall.seconds < smallUploader.seconds) smallUploader = oursSmall;
    }
    ::kill(host, SIGTERM);
    ::waitpid(host, nullptr, 0);

    std::printf("file: %lld MB\n", static_cast<long long>(megabytes));
    std::printf("curl -T: %.3f s, peak RSS %.1f MB\n", bestCurl.seconds, bestCurl.peakKb / 1024.0);
    std::printf("uploader: %.3f s, peak RSS %.1f MB (process)\n", bestUploader.seconds, bestUploader.peakKb / 1024.0);
    std::printf("uploader on %lld MB: %.3f s, peak RSS %.1f MB (process)\n",
                static_cast<long long>(smallBytes / kMegabyte), smallUploader.seconds, smallUploader.peakKb / 1024.0);
    // Below 1 the uploader was faster than curl: 1.8 s against 2.0 s prints 0.900.
    std::printf("ratio: %.3f\n", bestUploader.seconds / bestCurl.seconds);
    return 0;
}
