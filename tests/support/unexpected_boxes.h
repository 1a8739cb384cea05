#pragma once

#include "core/qt/failure_boundary.h"

#include <gtest/gtest.h>

#include <string>

// A real modal box would wait forever under the offscreen platform: outside the tests that
// install their own recorder, any box is a test failure.
inline void installUnexpectedBoxPresenters() {
    kv::setFailurePresenter(
        [](const std::string& text) { ADD_FAILURE() << "unexpected error box: " << text; });
    kv::setMessageBoxPresenter([](const std::string& text, const std::string& caption) {
        ADD_FAILURE() << "unexpected message box: " << caption << ": " << text;
    });
}

// Installs a recorder for the error box for the life of a test.
class FailurePresenterScope {
  public:
    explicit FailurePresenterScope(kv::FailurePresenter presenter) {
        kv::setFailurePresenter(std::move(presenter));
    }
    ~FailurePresenterScope() { installUnexpectedBoxPresenters(); }
    FailurePresenterScope(const FailurePresenterScope&) = delete;
    FailurePresenterScope& operator=(const FailurePresenterScope&) = delete;
};
