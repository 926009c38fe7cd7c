/*
 * Turns the exception being handled into a number and a text, and sets both under a fixed first
 * line for a message.
 */
#include "ui/common/Failure.h"

#include "db/Error.h"

#include <new>

namespace {

// The numbers the platform gives these conditions.
constexpr qint32 OutOfMemory = 7;
constexpr qint32 UnexpectedFailure = -2147418113; // 0x8000FFFF

} // namespace

Failure currentFailure()
{
    try {
        // Rethrows the active exception to sort it by type; with none active, this ends the
        // process through std::terminate.
        throw;
    } catch (const db::Error& error) {
        return {error.number(), error.description()};
    } catch (const std::bad_alloc&) {
        return {OutOfMemory, QStringLiteral("Out of memory")};
    } catch (const std::exception& error) {
        return {UnexpectedFailure, QString::fromLocal8Bit(error.what())};
    } catch (...) {
        return {UnexpectedFailure, QStringLiteral("Unexpected failure")};
    }
}

QString failureMessage(const QString& firstLine, const Failure& failure)
{
    return firstLine + QStringLiteral("\r\n\r\n") + QString::number(failure.number) + u' ' +
           failure.description;
}
