// Download speed of the HTTP client against curl on the same loopback nginx, in the same run:
// a 20 MB file in save mode (32 KB pieces to disk), the body bytes held in memory, and a resume
// after a cut at half way. Prints its figures; run by hand.

#include "net/unitAutoUpdater2Downloader.h"
#include "net/unitHTTP.h"
#include "net/unitUpdateFiles.h"

#include "../integration/httpPeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// 20 × 1024 × 1024 = 20,971,520 bytes; the printed rates divide by 1,048,576, so "MB/s" there
// means mebibytes per second.
constexpr qint64 kSize = 20 * 1024 * 1024;
constexpr int kRounds = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Sorting the copy and taking index size / 2 gives the middle of kRounds = 5 values (index 2);
    // for an even count it would take the upper of the two middle ones.
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    QByteArray bytes(kSize, '\0');
    // Each byte is computed from its own index rather than left at zero; the same array later
    // supplies the first half for the resume.
    for (qint64 i = 0; i < kSize; ++i) bytes[i] = char((i * 2654435761u) >> 13);
    {
        QFile file(root.filePath(u"big.bin"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != kSize) return 1;
    }
    HttpPeers::TNginx nginx;
    if (!nginx.start(root.path())) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const QByteArray url = nginx.url() + "big.bin";
    const QString target = root.filePath(u"out.bin"_s);

    std::vector<double> ownMs;
    std::vector<double> curlMs;
    qint64 largestPiece = 0;
    qint32 documentCapacity = 0;
    for (int round = 0; round < kRounds; ++round) {
        QFile out(target);
        // Unbuffered, so each piece the callback hands over is written through at once rather than
        // gathered in QFile's own buffer.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return 1;
        THTTPClient client(32768, -1, 4096);
        // Called once per piece; the largest size seen over all rounds is printed beside
        // kSaveBufferSize.
        client.OnSaveData = [&](THTTPClient*, qint32, qint64, const char* data, qint64 size) {
            largestPiece = std::max(largestPiece, size);
            out.write(data, size);
        };
        QElapsedTimer timer;
        timer.start();
        // A failed request or any status but 200 ends the program with 1 before the round's time
        // is recorded.
        if (!client.SendRequest("GET", url) || client.ResultCode != 200) return 1;
        ownMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        documentCapacity = std::max(documentCapacity, client.Document.Capacity());
        out.close();
        if (QFile(target).size() != kSize) return 1;

        QProcess curl;
        timer.restart();
        // The curl time includes starting the process; its output overwrites the same target,
        // which was already checked for this round.
        curl.start(u"curl"_s, {u"-s"_s, u"-o"_s, target, QString::fromLatin1(url)});
        curl.waitForFinished(60000);
        curlMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double own = median(ownMs);
    const double viaCurl = median(curlMs);
    std::printf("20 MB over loopback, median of %d rounds\n", kRounds);
    std::printf("  THTTPClient (save mode to disk): %8.1f ms  %7.1f MB/s\n", own, kSize / 1048576.0 / (own / 1000));
    std::printf("  curl -o file:                    %8.1f ms  %7.1f MB/s\n", viaCurl,
                kSize / 1048576.0 / (viaCurl / 1000));
    // curl's time over the client's: curl 50 ms and client 40 ms give 125 %, so above 100 means
    // the client was faster.
    std::printf("  client speed / curl speed:       %8.0f %%\n", 100.0 * viaCurl / own);
    std::printf("  largest piece handed over: %lld bytes; Document capacity: %d bytes; save buffer: %lld bytes\n",
                static_cast<long long>(largestPiece), documentCapacity,
                static_cast<long long>(THTTPClient::kSaveBufferSize));

    // Resume: the first half is there; only the second half comes again.
    {
        QFile half(target);
        // Truncates the target and writes its first 10,485,760 bytes, leaving a partial file for
        // the downloader to continue.
        if (!half.open(QIODevice::WriteOnly)) return 1;
        half.write(bytes.left(kSize / 2));
    }
    TDownloader downloader;
    // The full file's CRC (0 when FileCrc32 gives none) is passed with the full size of 20,971,520
    // bytes.
    downloader.Download(url, target, FileCrc32(root.filePath(u"big.bin"_s)).value_or(0), kSize);
    // A resume shows a start of 10,485,760 and about as many bytes received; a start of 0 means
    // the whole file came again.
    std::printf("Resume after a cut at half way: result (%d, %d), asked from byte %lld, received %lld bytes of %lld\n",
                downloader.ErrorKind, downloader.ErrorCode, static_cast<long long>(downloader.LastRangeStart),
                static_cast<long long>(downloader.TotalReceived), static_cast<long long>(kSize));
    return 0;
}
