// Reason phrases of the HTTP status codes the server sends (RFC 2616 section 6.1.1, RFC 6585).
#pragma once

namespace pelliton {

// The phrase of the code, or "Unknown" for a code outside the table.
const char* RVH_HttpReasonPhrase(int code);

}  // namespace pelliton
