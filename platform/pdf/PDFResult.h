// The outcome of a call of the PDF layer that can fail: a value, or the
// failure that stopped it. Inside the layer MuPDF errors are PDFError
// exceptions; guardPDF() is the one place that turns them (and allocation
// failures) into a failure result at the layer's public entry points, so a
// caller on any thread (page view, export, OCR, thumbnails) never has to
// remember to catch.
#pragma once

#include "platform/pdf/Engine.h"

#include <QString>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace plat {

// Why a call of the layer failed.
struct PDFFailure
{
    int code = PDFError::Generic; // a PDFError::Code
    QString message;
    bool isCancelled() const { return code == PDFError::Aborted; }
};

template <class T> class PDFResult
{
public:
    PDFResult(T value)
        : m_value(std::move(value))
    {
    }
    PDFResult(PDFFailure failure)
        : m_failure(std::move(failure))
    {
    }
    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // The value; throws the failure as PDFError when there is none.
    const T& value() const&
    {
        if (!m_value)
            throw PDFError(m_failure.code, m_failure.message);
        return *m_value;
    }
    T&& value() &&
    {
        if (!m_value)
            throw PDFError(m_failure.code, m_failure.message);
        return std::move(*m_value);
    }
    // The value, or fallback when the call failed.
    T valueOr(T fallback) const& { return m_value ? *m_value : std::move(fallback); }
    T valueOr(T fallback) && { return m_value ? std::move(*m_value) : std::move(fallback); }
    // The failure; a default one when ok().
    const PDFFailure& failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    PDFFailure m_failure;
};

template <> class PDFResult<void>
{
public:
    PDFResult() = default;
    PDFResult(PDFFailure failure)
        : m_ok(false)
        , m_failure(std::move(failure))
    {
    }
    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    // Throws the failure as PDFError, for a caller that stops a sequence of
    // calls at the first failure.
    void value() const
    {
        if (!m_ok)
            throw PDFError(m_failure.code, m_failure.message);
    }
    const PDFFailure& failure() const { return m_failure; }

private:
    bool m_ok = true;
    PDFFailure m_failure;
};

namespace detail {
// Logs a failure of a public call (not cancellations); `what` names the call.
void logPDFFailure(const char* what, const PDFFailure& failure);
} // namespace detail

// Runs f() and returns its value, or the failure when it throws PDFError or
// runs out of memory. Every public call of the layer that can fail goes
// through it.
template <class F> auto guardPDF(const char* what, F&& f) -> PDFResult<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    PDFFailure failure;
    try {
        if constexpr (std::is_void_v<R>) {
            f();
            return PDFResult<void>();
        } else {
            return PDFResult<R>(f());
        }
    } catch (const PDFError& e) {
        failure = PDFFailure { e.code(), e.message() };
    } catch (const std::bad_alloc&) {
        failure = PDFFailure { PDFError::Memory, QStringLiteral("out of memory") };
    }
    detail::logPDFFailure(what, failure);
    return PDFResult<R>(std::move(failure));
}

// The value of a guarded call, or fallback when it failed (logged).
template <class F, class T> auto guardPDFOr(const char* what, T fallback, F&& f)
{
    return guardPDF(what, std::forward<F>(f)).valueOr(std::move(fallback));
}

} // namespace plat
