/*
 * Stores each pack as one file in the cache folder, named by a hash of its maker and its images.
 * pack_cache_key comes first; pack_cache_find then looks for that name and accepts only an entry
 * that parses whole, and pack_cache_keep writes a new one and drops the oldest. An empty key means
 * the inputs could not be read, and both then do nothing. An entry is a head with the key, a file
 * count, each file's name and bytes behind their lengths, and 32 hex digits of checksum.
 */
#include "host/pack_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/small_file.h"

namespace frontend {

namespace {

// A pack holds rgb.dat, six pictures of 128 KB at most and the labels.
constexpr size_t MAX_ENTRY = 2 * 1024 * 1024;
constexpr size_t MAX_FILES = 16, MAX_NAME = 32;

// 128 bits of two 64-bit lanes over 8-byte words: not for secrets, a
// stranger's collision only shows another pack that checks out.
struct Hash {
  uint64_t a = 0x9E3779B97F4A7C15ull, b = 0xC2B2AE3D27D4EB4Full;
  // Multiplying carries a change only to higher bits; the shifts bring it back down. The lanes mix
  // differently, one by xor and one by adding, so they do not simply repeat each other.
  void word(uint64_t w) {
    a = (a ^ w) * 0x100000001B3ull;
    a ^= a >> 29;
    b = (b + w) * 0xFF51AFD7ED558CCDull;
    b ^= b >> 32;
  }
  void bytes(const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (; n >= 8; n -= 8, c += 8) {
      uint64_t w;
      std::memcpy(&w, c, 8);
      word(w);
    }
    // The tail starts from the number of bytes left, 0 to 7, so trailing zero bytes still count:
    // "ab" gives 0x026162. With seven bytes that number just fits the top byte.
    uint64_t tail = n;
    for (size_t i = 0; i < n; ++i) tail = tail << 8 | c[i];
    word(tail);
  }
  std::string hex() const {
    char out[33];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return out;
  }
};

bool hash_file(const std::string& path, Hash* h) {
  // Never waits on a FIFO; only a regular file's bytes make a key.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    h->word(static_cast<uint64_t>(st.st_size));
    static thread_local std::vector<char> buffer(1 << 16);
    uint64_t total = 0;
    for (ssize_t n; ok && (n = ::read(fd, buffer.data(), buffer.size())) != 0;) {
      // An interrupted read is tried again; another error ends the loop with ok false.
      if (n < 0) ok = errno == EINTR;
      else h->bytes(buffer.data(), static_cast<size_t>(n)), total += static_cast<uint64_t>(n);
    }
    ok = ok && total == static_cast<uint64_t>(st.st_size);  // not changing while read
  }
  ::close(fd);
  return ok;
}

std::string folder() { return xdg_file("XDG_CACHE_HOME", ".cache", "packs"); }

std::string checksum(const std::string& text) {
  Hash h;
  h.bytes(text.data(), text.size());
  return h.hex();
}

}  // namespace

std::string pack_cache_sealed(const std::string& text) { return text + checksum(text); }

namespace {

// Lowest byte first whatever the machine's order: 300 becomes 2C 01 00 00. get32 in the parser
// reads the same order.
void put32(std::string* s, uint32_t v) {
  for (int k = 0; k < 4; ++k) s->push_back(static_cast<char>(v >> 8 * k & 0xFF));
}

}  // namespace

std::string pack_cache_entry(const std::string& key, const std::vector<CachedFile>& files) {
  std::string t = PACK_CACHE_MAGIC + key + "\n";
  put32(&t, static_cast<uint32_t>(files.size()));
  for (const CachedFile& f : files) {
    put32(&t, static_cast<uint32_t>(f.name.size()));
    t += f.name;
    put32(&t, static_cast<uint32_t>(f.bytes.size()));
    t += f.bytes;
  }
  return pack_cache_sealed(t);
}

// Checks the head and checksum before believing a length. *files is cleared and filled along the
// way, so after false its contents mean nothing.
bool parse_pack_cache_entry(const std::string& text, const std::string& key, std::vector<CachedFile>* files) {
  const std::string head = PACK_CACHE_MAGIC + key + "\n";
  // Room for the head, the count and the checksum; this keeps body at or past at, so the unsigned
  // differences below cannot wrap.
  if (text.size() < head.size() + 4 + 32 || text.compare(0, head.size(), head) != 0) return false;
  const size_t body = text.size() - 32;
  if (text.compare(body, 32, checksum(text.substr(0, body))) != 0) return false;
  size_t at = head.size();
  const auto get32 = [&](uint32_t* v) {
    if (body - at < 4) return false;
    *v = 0;
    for (int k = 0; k < 4; ++k) *v |= static_cast<uint32_t>(static_cast<unsigned char>(text[at + k])) << 8 * k;
    at += 4;
    return true;
  };
  uint32_t count;
  if (!get32(&count) || count == 0 || count > MAX_FILES) return false;
  files->clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n, size;
    if (!get32(&n) || n == 0 || n > MAX_NAME || body - at < n) return false;
    CachedFile f{text.substr(at, n), {}};
    at += n;
    // Compared with what remains rather than by adding size to at, so a huge size cannot overflow
    // the test.
    if (!get32(&size) || body - at < size) return false;
    f.bytes = text.substr(at, size);
    at += size;
    files->push_back(std::move(f));
  }
  // Bytes left between the last file and the checksum also make the entry invalid.
  return at == body;
}

std::string pack_cache_key(const std::vector<std::string>& images, const std::string& maker) {
  Hash h;
  // The maker by its file's identity: a new build makes its packs anew.
  struct stat st;
  if (stat(maker.c_str(), &st) != 0) return {};
  for (const uint64_t v : {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                           static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_mtim.tv_sec),
                           static_cast<uint64_t>(st.st_mtim.tv_nsec), static_cast<uint64_t>(images.size())})
    h.word(v);
  // Each image by its path too: the labels come from the file names.
  for (const std::string& image : images) {
    // The length goes before the path, so that the end of one field cannot be taken for the start
    // of the next.
    h.word(image.size());
    h.bytes(image.data(), image.size());
    if (!hash_file(image, &h)) return {};
  }
  return h.hex();
}

bool pack_cache_find(const std::string& key, std::vector<CachedFile>* files) {
  const std::string dir = folder();
  if (key.empty() || dir.empty()) return false;
  const std::string path = dir + "/" + key;
  std::string text, why;
  std::vector<CachedFile> found;
  // Parsed into a local list, so the caller's *files changes only on a hit.
  if (read_small_file(path, MAX_ENTRY, &text, &why) != ReadResult::READ || !parse_pack_cache_entry(text, key, &found)) return false;
  *files = std::move(found);
  // Null times set the modification time to now, which is what pack_cache_keep sorts by. A failure
  // costs only the entry's place in that order.
  utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // recently used
  return true;
}

void pack_cache_keep(const std::string& key, const std::vector<CachedFile>& files) {
  const std::string dir = folder();
  if (key.empty() || dir.empty()) return;
  // The folders down to it, only the cache's own kept from others' eyes.
  for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
    if (mkdir(dir.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) return;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  const std::string text = pack_cache_entry(key, files);
  if (text.size() > MAX_ENTRY) return;
  // Written aside and renamed: a reader sees the whole entry or none.
  std::string temp = dir + "/." + key + ".XXXXXX";
  // mkostemp replaces the X's in temp itself, so the rename and unlink below use the real name.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes first so that the descriptor is released even after a failed write. A short write
  // counts as a failure, and any failure removes the temporary file.
  if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), (dir + "/" + key).c_str()) != 0) {
    unlink(temp.c_str());
    return;
  }
  // The least recently used past the bound go; only names of ours are touched.
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::pair<long long, std::string>> entries;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // A temporary name starts with a dot and is longer than 32 characters, so one still being
    // written is passed over.
    if (name.size() != 32 || name.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    struct stat st;
    if (lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      entries.push_back({static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, name});
  }
  closedir(d);
  if (entries.size() <= static_cast<size_t>(PACK_CACHE_ENTRIES)) return;
  // Pairs sort by time in nanoseconds, then by name, so the oldest come first and the loop removes
  // just the surplus: three over the bound, the first three.
  std::sort(entries.begin(), entries.end());
  for (size_t i = 0; i + PACK_CACHE_ENTRIES < entries.size(); ++i) unlink((dir + "/" + entries[i].second).c_str());
}

}  // namespace frontend
