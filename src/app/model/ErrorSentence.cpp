/*
 * Turns a captured exception into text for the user by throwing it again and catching it by type.
 * Each public function first removes Qt's wrapper with unwrapped(). A null pointer throws nothing
 * and so ends like an unknown type: no service error, or the generic sentence.
 */
#include "model/ErrorSentence.h"

#include "model/ModelTexts.h"

#include "update/InstallError.h"

#include <QUnhandledException>

#include <filesystem>

namespace vt::ErrorSentence {

namespace {

// The innermost exception: Qt wraps a worker's exception in QUnhandledException.
std::exception_ptr unwrapped(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const QUnhandledException& wrapped) {
        // Recursive, so nested wrappers come off too; one that holds nothing is returned as it is.
        if (wrapped.exception()) return unwrapped(wrapped.exception());
    } catch (...) {
    }
    return error;
}

// The name alone, without its folders, keeps the sentence short.
QString fileName(const std::filesystem::path& file) {
    return QString::fromStdString(file.filename().string());
}

}  // namespace

std::optional<APIError> serviceError(std::exception_ptr error) {
    try {
        if (const auto inner = unwrapped(error)) std::rethrow_exception(inner);
    } catch (const APIError& apiError) {
        return apiError;
    } catch (...) {
    }
    return std::nullopt;
}

QString of(std::exception_ptr error) {
    try {
        if (const auto inner = unwrapped(error)) std::rethrow_exception(inner);
    } catch (const APIError& apiError) {
        return QString::fromStdString(apiError.errorDescription());
    } catch (const InstallError& installError) {
        return QString::fromUtf8(installError.what());
    } catch (...) {
    }
    return QString::fromUtf8(ModelTexts::somethingWentWrong);
}

QString ofFileWork(std::exception_ptr error) {
    try {
        if (const auto inner = unwrapped(error)) std::rethrow_exception(inner);
    } catch (const std::filesystem::filesystem_error& fileError) {
        // Without a path there is no file to name, so the error falls through to of().
        if (!fileError.path1().empty())
            return QString::fromUtf8(ModelTexts::fileUnreadable).arg(fileName(fileError.path1()));
    } catch (...) {
    }
    // Passes on the original pointer; of() unwraps it again itself.
    return of(error);
}

}  // namespace vt::ErrorSentence
