#pragma once
// The screenshot upload of a sub-task: a raw PNG body POSTed to
// "/task.php?action=UploadTaskPic&token=..&id=.." with the headers the server expects
// ("Content-Type: application/x-www-form-urlencoded;" and the body's "Content-Length"), a
// 10-second time-out, never stored. An HTTP status outside 2xx, a transport failure and a reply
// that is not a JSON object are failures ("请求异常"); an `err_des` in the reply is a refusal
// (shown by the reply check).
#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpRequestCentre.h"
#include "platform/runtime/Value.h"
#include "platform/ui/UIImage.h"

namespace tasks {

enum class UploadResult { Uploaded, Refused, Failed };

// A picked picture as it is uploaded: 320 points wide at scale 1, its aspect ratio kept. Null
// for bytes that are not a picture or a picture without width or height.
pf::UIImagePtr scaledProof(const pf::Bytes& picked);

// Uploads the picture for the sub-task; `done` runs on the main queue (not after cancel).
std::shared_ptr<pf::HttpTask> uploadTaskPic(const std::string& subTaskId, const pf::UIImagePtr& picture,
                                            std::function<void(UploadResult)> done);

inline constexpr double kProofWidth = 320;
inline constexpr double kProofHeight = 480;  // asked for, but only the width counts

}  // namespace tasks
