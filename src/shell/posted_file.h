// Files written from a POST: an app page sends the bytes of a large file (the PDF
// export's) as the body of a POST to penrook://app/.write-file?path=<path>, so that they
// cross as they are, where a bridge message would carry them as text.
#pragma once

#include <webkit2/webkit2.h>

namespace penrook::shell {

// Answers the request when it is such a write: the file at the path gets the body as
// its whole content (as the command write_binary does), and the answer is 200, or 500
// with the error's text; a request that is not a POST from an app page of the app's
// origin carrying the header X-PenRook-Write: 1 is refused with 403. False when the
// request is for anything else.
bool finish_posted_file(WebKitURISchemeRequest* request);

}  // namespace penrook::shell
