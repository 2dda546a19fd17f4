/*
 * Probes a remote picture's pixel size. After checking that the value is an address with a scheme,
 * it answers from the image loader when the disk cache holds the picture. Otherwise it asks for a
 * small byte range chosen by the path's extension, and as a last step downloads the whole picture
 * under a byte cap. That full download is decoded, stored in the loader and awaited on disk before
 * its size is returned. The blocking form refuses the main thread; the completion form runs the
 * probe on its own work queue.
 */
#include "widgets/BLImageSize.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/HttpTransport.h"
#include "platform/ui/UIImage.h"

namespace vk {

namespace {

bool isSuccess(int status) { return status >= 200 && status < 300; }

// A synchronous GET on this thread; the body only for a 2xx reply.
pf::Bytes fetch(const pf::HttpRequest& request) {
    // A transport failure or a non-2xx status yields empty bytes, which each size reader below
    // turns into the zero size.
    pf::HttpResult result = pf::HttpRequestCentre::sendSynchronously(request);
    if (!result.ok() || !isSuccess(result.response.statusCode)) return {};
    return std::move(result.body);
}

// Reads the two bytes at i and i + 1 as a big-endian 16-bit number; the caller must keep i + 1
// within the bytes.
std::uint32_t be16(const pf::Bytes& b, std::size_t i) { return (std::uint32_t(b[i]) << 8) | b[i + 1]; }

// A UIImage size is multiplied by its scale, so 100 × 50 at scale 2 gives 200 × 100. A WebImage
// reports pixels directly, and any other image type is unknown.
pf::CGSize sizeOf(const pf::ImagePtr& image) {
    if (auto ui = std::dynamic_pointer_cast<pf::UIImage>(image)) {
        const pf::CGSize s = ui->size();
        return {s.width * ui->scale(), s.height * ui->scale()};
    }
    if (auto web = std::dynamic_pointer_cast<pf::WebImage>(image))
        return {static_cast<double>(web->pixelWidth()), static_cast<double>(web->pixelHeight())};
    return {};
}

// The path's extension, lower-cased ("" without one); the query and fragment are not part of it.
std::string extensionOf(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    const auto slash = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
    const auto lastSlash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (lastSlash != std::string::npos && dot < lastSlash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

pf::CGSize probe(const pf::Value& url, const BLImageSize::Options& options) {
    // A value that is not text, is empty or has no scheme answers zero without touching the loader
    // or the network.
    if (!url.isString() || url.textView().empty()) return {};
    const std::string address = url.text();
    if (address.find("://") == std::string::npos) return {};
    pf::ImageLoader& loader = options.loader ? *options.loader : pf::ImageLoader::shared();

    // Only a picture the disk cache holds answers without a request: the memory copy is read
    // first when there is one, but a picture held in memory alone is not used.
    if (loader.diskContains(address)) {
        if (auto cached = loader.imageFromMemory(address)) return sizeOf(cached);
        if (auto image = loader.imageFromDisk(address)) return sizeOf(image);
    }

    pf::HttpRequest request;
    request.url = address;
    request.timeout = options.timeout;
    request.storeReply = false;
    const std::string ext = extensionOf(address);
    // Only png and gif pick their own reader; every other extension, including none, goes to the
    // JPEG reader.
    const pf::CGSize header = ext == "png"   ? BLImageSize::downloadPNGImageSizeWithRequest(request)
                              : ext == "gif" ? BLImageSize::downloadGIFImageSizeWithRequest(request)
                                             : BLImageSize::downloadJPGImageSizeWithRequest(request);
    // Only a zero by zero header answer counts as unknown and leads to the full download.
    if (header.width != 0 || header.height != 0) return header;

    // The whole picture, broken off once it passes the cap.
    pf::HttpRequest whole;
    whole.url = address;
    whole.timeout = options.timeout;
    whole.storeReply = false;
    pf::detail::TransportControl control;
    const std::size_t cap = options.maxDownloadBytes;
    pf::HttpResult result = pf::detail::performHttp(
        whole,
        [&control, cap](std::uint64_t received, std::uint64_t expected) {
            // Cancels as soon as either the received count or the announced length passes the cap;
            // the size check after the call still rejects a body that ends up past the cap.
            if (received > cap || expected > cap) control.cancel();
        },
        &control);
    if (!result.ok() || !isSuccess(result.response.statusCode) || result.body.empty() || result.body.size() > cap)
        return {};
    auto image = pf::UIImage::imageWithData(result.body);
    if (!image) return {};
    loader.store(address, image, result.body, true);
    // The next probe answers only from the disk cache, so the copy must be there when this ends.
    loader.waitForDiskWrites();
    return sizeOf(image);
}

}  // namespace

std::shared_ptr<BLImageSize> BLImageSize::sharedBLImageSize() {
    // Built on first call and shared afterwards; as a member function it can reach the private
    // constructor.
    static const std::shared_ptr<BLImageSize> shared(new BLImageSize());
    return shared;
}

pf::CGSize BLImageSize::downloadImageSizeWithURL(const pf::Value& url, const Options& options) {
    if (pf::RunLoop::isMainThread()) {
        // Blocking requests would freeze the screen; the completion form is the way from here.
        pf::log("BLImageSize: refused to probe on the main thread");
        return {};
    }
    return probe(url, options);
}

void BLImageSize::downloadImageSizeWithURL(const pf::Value& url, std::function<void(pf::CGSize)> completion,
                                           const Options& options) {
    // One queue serves every asynchronous call; it is created on first use.
    static pf::WorkQueue queue("BLImageSize");
    // The URL, the completion and the options are captured by value, so the work does not depend
    // on the caller's arguments living on.
    queue.async([url, completion = std::move(completion), options]() mutable {
        const pf::CGSize size = probe(url, options);
        // The completion travels to the main thread, so what it holds is let go there.
        if (completion) pf::MainQueue::async([completion = std::move(completion), size] { completion(size); });
    });
}

pf::CGSize BLImageSize::downloadPNGImageSizeWithRequest(pf::HttpRequest request) {
    // Asks for bytes 16 to 23, the eight bytes pngSizeFromHeader requires exactly. A server that
    // ignores Range and sends more bytes therefore yields the zero size.
    request.headers.emplace_back("Range", "bytes=16-23");
    return pngSizeFromHeader(fetch(request));
}

pf::CGSize BLImageSize::downloadGIFImageSizeWithRequest(pf::HttpRequest request) {
    // Asks for bytes 6 to 9, the four bytes gifSizeFromHeader requires.
    request.headers.emplace_back("Range", "bytes=6-9");
    return gifSizeFromHeader(fetch(request));
}

pf::CGSize BLImageSize::downloadJPGImageSizeWithRequest(pf::HttpRequest request) {
    // Asks for bytes 0 to 209, at most 210 bytes.
    request.headers.emplace_back("Range", "bytes=0-209");
    return jpegSizeFromHeader(fetch(request));
}

pf::CGSize BLImageSize::pngSizeFromHeader(const pf::Bytes& b) {
    // Reads exactly eight bytes as two big-endian 32-bit numbers, width then height.
    if (b.size() != 8) return {};
    auto be32 = [&](std::size_t i) {
        return static_cast<std::int32_t>((std::uint32_t(b[i]) << 24) | (std::uint32_t(b[i + 1]) << 16) |
                                         (std::uint32_t(b[i + 2]) << 8) | b[i + 3]);
    };
    return {static_cast<double>(be32(0)), static_cast<double>(be32(4))};
}

pf::CGSize BLImageSize::gifSizeFromHeader(const pf::Bytes& b) {
    if (b.size() != 4) return {};
    // Reads little-endian 16-bit width then height, so bytes 0x40 0x01 0xF0 0x00 give 320 × 240.
    return {static_cast<double>(b[0] | (b[1] << 8)), static_cast<double>(b[2] | (b[3] << 8))};
}

pf::CGSize BLImageSize::jpegSizeFromHeader(const pf::Bytes& b) {
    // Fewer than 98 bytes is unknown. A reply of 98 to 209 bytes reads width at 96 and height at
    // 94. A longer reply needs 0xDB at 21, and 0xDB also at 90 moves the reads to 165 and 163.
    if (b.size() < 98) return {};
    if (b.size() < 210) return {static_cast<double>(be16(b, 96)), static_cast<double>(be16(b, 94))};
    if (b[21] != 0xDB) return {};
    if (b[90] == 0xDB) return {static_cast<double>(be16(b, 165)), static_cast<double>(be16(b, 163))};
    return {static_cast<double>(be16(b, 96)), static_cast<double>(be16(b, 94))};
}

}  // namespace vk
