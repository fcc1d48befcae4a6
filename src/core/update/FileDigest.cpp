/*
 * Computes a file's SHA-256 by feeding it to an OpenSSL digest context in blocks of 64 KiB and
 * spelling the result in hexadecimal. Failing to open or read the file throws filesystem_error,
 * and a digest that cannot be set up throws runtime_error.
 */
#include "update/FileDigest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vt {

namespace {

// Lets unique_ptr free the context on every way out, exceptions included.
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

[[noreturn]] void readFailed(const std::filesystem::path& file, int error)
{
    // Streams need not set errno, so EIO stands in for 0, which would read as success.
    throw std::filesystem::filesystem_error("cannot read file", file,
                                            std::error_code(error ? error : EIO, std::generic_category()));
}

std::string hex(const unsigned char* bytes, unsigned length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

}  // namespace

std::string FileDigest::sha256Hex(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        readFailed(file, errno);
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last block is usually short and marks the stream as failed, yet its bytes still have
        // to be hashed.
        std::streamsize got = in.gcount();
        if (got > 0)
            EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got));
    }
    if (in.bad())
        readFailed(file, errno);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return hex(digest, length);
}

}  // namespace vt
