/*
 * Builds the installer's errors through factories that tie each kind to one fixed sentence. Only a
 * download error takes its text from the caller, and the three message functions supply sentences
 * for it.
 */
#include "update/InstallError.h"

namespace vt {

InstallError InstallError::download(const std::string& message)
{
    return InstallError(Kind::Download, message);
}

InstallError InstallError::notVerified()
{
    return InstallError(Kind::NotVerified, "The download didn't match the published update, so it wasn't installed.");
}

InstallError InstallError::notVellumtide()
{
    return InstallError(Kind::NotVellumtide, "The download didn't contain Vellumtide, so it wasn't installed.");
}

InstallError InstallError::didNotStart()
{
    return InstallError(Kind::DidNotStart, "The update didn't start on this computer, so it wasn't installed.");
}

std::string InstallError::statusMessage(long status)
{
    // Status 404 reads "The update couldn't be downloaded (404). Try again later."
    return "The update couldn't be downloaded (" + std::to_string(status) + "). Try again later.";
}

std::string InstallError::connectionMessage()
{
    return "The update couldn't be downloaded. Check your connection and try again.";
}

std::string InstallError::installFailureMessage(const std::string& serviceHost)
{
    // The host is put in as given, directly before "/download", so it should not end in a slash.
    return "Couldn't install the update. Try again, or download it from " + serviceHost + "/download.";
}

}  // namespace vt
