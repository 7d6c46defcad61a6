// MultipartFormBody: builds a multipart/form-data request body (RFC 7578) part by part.
//
//     platform::MultipartFormBody form("----boundary");
//     form.addFile("optionalFile", "BusinessTransaction.xml", "text/xml", xml);
//     request.headers.emplace_back("Content-Type", form.contentType());
//     request.body = form.body();
//
// Each part is written as "--boundary" CR LF, its Content-Disposition line, its Content-Type line when it has one,
// an empty line, the content and CR LF; the body ends with "--boundary--" CR LF. Field names and file names are
// quoted; a double quote, CR or LF inside them is percent-encoded so that they cannot end the header line.
// The caller picks a boundary that does not occur in any content.
//
// Threads: an object is used by one thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class MultipartFormBody {
  public:
    explicit MultipartFormBody(std::string boundary);

    const std::string& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" and the boundary.
    std::string contentType() const;

    // A plain field.
    void addField(std::string_view name, std::string_view value);
    // A file part; an empty content type leaves the part's Content-Type line out.
    void addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                 std::string_view content);

    // The whole body, closing delimiter included. The parts stay; calling it again gives the same bytes.
    std::string body() const;

  private:
    void openPart(std::string_view name, const std::string_view* fileName, std::string_view contentType);

    std::string boundary_;
    std::string parts_;
};

}  // namespace platform
