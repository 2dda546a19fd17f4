#pragma once
// Finds the pixel size of a remote picture while downloading as little of it as possible: the
// few header bytes that hold the dimensions, by the file type the address's extension names
// (png, gif, anything else read as JPEG), asked for with a "Range" header. A picture already in
// the image loader's disk cache costs no request (one held only in its memory cache does not
// count); when the header gives no size the whole picture is fetched (up to a cap), measured and
// stored in that cache, memory and disk. The zero size means unknown.
//
// The probe blocks its calling thread, so it refuses to run on the main thread (answering the
// zero size at once); the completion form runs it on a work queue of its own and answers on the
// main queue. Every request has an explicit time-out, and a reply whose status is not 2xx
// counts as no bytes.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/net/HttpTypes.h"
#include "platform/net/ImageLoader.h"
#include "platform/runtime/Value.h"
#include "platform/ui/Geometry.h"

namespace vk {

struct BLImageSizeOptions {
    pf::ImageLoader* loader = nullptr;         // null: the shared image loader
    double timeout = 10;                       // seconds, for each request
    std::size_t maxDownloadBytes = 16u << 20;  // the full download stops beyond this
};

class BLImageSize {
public:
    using Options = BLImageSizeOptions;

    // The one instance (the probe itself needs none).
    static std::shared_ptr<BLImageSize> sharedBLImageSize();

    // `url` is an address text; anything else answers the zero size without a request.
    static pf::CGSize downloadImageSizeWithURL(const pf::Value& url, const Options& options);
    static pf::CGSize downloadImageSizeWithURL(const pf::Value& url) { return downloadImageSizeWithURL(url, Options{}); }
    // The same on a work queue; `completion` runs on the main queue.
    static void downloadImageSizeWithURL(const pf::Value& url, std::function<void(pf::CGSize)> completion,
                                         const Options& options = Options{});

    // The header probes: each sets its "Range" header, fetches and reads the bytes received.
    static pf::CGSize downloadPNGImageSizeWithRequest(pf::HttpRequest request);
    static pf::CGSize downloadGIFImageSizeWithRequest(pf::HttpRequest request);
    static pf::CGSize downloadJPGImageSizeWithRequest(pf::HttpRequest request);

    // The rules on the bytes received.
    static pf::CGSize pngSizeFromHeader(const pf::Bytes& bytes);
    static pf::CGSize gifSizeFromHeader(const pf::Bytes& bytes);
    static pf::CGSize jpegSizeFromHeader(const pf::Bytes& bytes);

private:
    BLImageSize() = default;
};

}  // namespace vk
