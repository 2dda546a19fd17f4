/*
 * Scales a picked picture for upload and POSTs it as a sub-task's proof, reducing the reply to one
 * UploadResult passed to `done`. A reply is checked in order: HTTP status, then the refusal check,
 * then whether it is a JSON object.
 */
#include "tasks/PictureUpload.h"

#include "app/ApiRequest.h"
#include "app/PersonVC.h"
#include "app/ToastView.h"
#include "app/Utility.h"

namespace tasks {

pf::UIImagePtr scaledProof(const pf::Bytes& picked) {
    if (picked.empty()) return nullptr;
    auto image = pf::UIImage::imageWithData(picked);
    if (!image) return nullptr;
    return app::PersonVC::imageWithImageSimple(image, {kProofWidth, kProofHeight});
}

std::shared_ptr<pf::HttpTask> uploadTaskPic(const std::string& subTaskId, const pf::UIImagePtr& picture,
                                            std::function<void(UploadResult)> done) {
    const std::string path =
        app::formatApiPath("/task.php?action=UploadTaskPic&token=%@&id=%@", {app::Utility::getToken(), subTaskId});
    // A null picture sends an empty body with Content-Length 0.
    pf::Bytes body = picture ? picture->pngData() : pf::Bytes();
    pf::HttpHeaders headers{{"Content-Type", "application/x-www-form-urlencoded;"},
                            {"Content-Length", std::to_string(body.size())}};
    auto finished = [done](const pf::HttpResponse& response, const pf::Bytes& reply) {
        // Any status outside 200 to 299, e.g. 404 or 500, fails before the body is looked at.
        if (response.statusCode < 200 || response.statusCode >= 300) {
            app::ToastView::showMessage(pf::Value(app::kRequestFailedText));
            if (done) done(UploadResult::Failed);
            return;
        }
        if (!app::Utility::checkoutDataIsok(reply)) {
            // A refusal adds no toast of its own, unlike the two failure paths.
            if (done) done(UploadResult::Refused);
            return;
        }
        if (!app::isReplyObject(reply)) {
            // Garbage, an empty body or an array does not confirm the picture: the chain stops
            // before the sub-task is handed in without its proof.
            app::ToastView::showMessage(pf::Value(app::kRequestFailedText));
            if (done) done(UploadResult::Failed);
            return;
        }
        if (done) done(UploadResult::Uploaded);
    };
    // A transport error reports Failed with the same toast as a bad status.
    auto failed = [done](const pf::HttpResponse&, const pf::HttpError&) {
        app::ToastView::showMessage(pf::Value(app::kRequestFailedText));
        if (done) done(UploadResult::Failed);
    };
    return app::sendApiUpload(app::apiAddress(path), std::move(body), std::move(headers), std::move(finished),
                              std::move(failed));
}

}  // namespace tasks
