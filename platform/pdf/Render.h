// Cancellation of renders and text extraction. Thread safe; copies share state.
#pragma once

#include <memory>

namespace plat {

namespace mu {
struct CookieBox;
}

class RenderCancel {
public:
    RenderCancel();
    void cancel() const;
    bool isCancelled() const;
    mu::CookieBox* box() const { return d_.get(); }

private:
    std::shared_ptr<mu::CookieBox> d_;
};

}  // namespace plat
