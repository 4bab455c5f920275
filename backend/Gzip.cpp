#include "Gzip.h"

#include <httplib.h>
#include <isa-l/igzip_lib.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cpu/VectorState.h"

namespace hvb {

namespace {

// Whether the client takes gzip-compressed replies (Accept-Encoding: "gzip" or "*", without q=0; an
// explicit "gzip" entry wins over "*").
bool acceptsGzip(const httplib::Request& req) {
  const std::string header = req.get_header_value("Accept-Encoding");
  std::optional<bool> gzip, any;
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(',', at);
    if (end == std::string::npos) end = header.size();
    std::string item;
    for (std::size_t i = at; i < end; ++i) {
      const auto c = static_cast<unsigned char>(header[i]);
      if (c != ' ' && c != '\t') item += static_cast<char>(std::tolower(c));
    }
    at = end + 1;
    const std::string name = item.substr(0, item.find(';'));
    const std::size_t q = item.find(";q=");
    const bool wanted = q == std::string::npos || std::strtod(item.c_str() + q + 3, nullptr) > 0;
    if (name == "gzip") gzip = wanted;
    if (name == "*") any = wanted;
  }
  return gzip.value_or(any.value_or(false));
}

}  // namespace

// ISA-L's fastest level: on a search reply it takes under half the time of libdeflate's fastest, for some
// 5% more bytes, and the reply's time matters more than its last bytes.
void compressForClient(const httplib::Request& req, httplib::Response& res) {
  constexpr std::size_t kCompressFrom = 1024;
  if (res.body.size() < kCompressFrom) return;
  res.set_header("Vary", "Accept-Encoding");
  if (!acceptsGzip(req)) return;
  thread_local std::vector<std::uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
  isal_zstream stream;
  isal_deflate_stateless_init(&stream);
  stream.level = 1;
  stream.level_buf = levelBuffer.data();
  stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
  stream.gzip_flag = IGZIP_GZIP;
  stream.end_of_stream = 1;
  stream.flush = NO_FLUSH;
  // Room for the whole reply and the format's own bytes: a reply that would come out larger than
  // that goes plain.
  std::string packed(res.body.size() + ISAL_DEF_MAX_HDR_SIZE + 64, '\0');
  stream.next_in = reinterpret_cast<std::uint8_t*>(res.body.data());
  stream.avail_in = static_cast<std::uint32_t>(res.body.size());
  stream.next_out = reinterpret_cast<std::uint8_t*>(packed.data());
  stream.avail_out = static_cast<std::uint32_t>(packed.size());
  const int done = isal_deflate_stateless(&stream);
  // Its vector code can return with the upper halves of the vector registers in use: until they are
  // cleared, the baseline code that runs next on this thread (SQLite, the next reply) pays for every
  // vector instruction. The search benchmark's median went from 2.2 to 1.45 x the bare SQLite time.
  halvery::clearUpperVectorState();
  if (done != COMP_OK) return;
  packed.resize(stream.total_out);
  res.body = std::move(packed);
  res.set_header("Content-Encoding", "gzip");
}

}  // namespace hvb
