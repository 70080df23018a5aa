// CefProcessMessage: a name and an owned argument list.
#include "common/values_impl.h"

namespace cefimpl {

ProcessMessageImpl::ProcessMessageImpl(const CefString& name)
    : name_(name), arguments_(new ListValueImpl(/*owned=*/true)) {}

void ProcessMessageImpl::SetReadOnly() {
  read_only_ = true;
  arguments_->SetReadOnly();
}

CefRefPtr<CefProcessMessage> ProcessMessageImpl::Copy() {
  CefRefPtr<ProcessMessageImpl> copy = new ProcessMessageImpl(name_);
  copy->arguments_->AssignValues(arguments_->values());
  return copy.get();
}

void SetReadOnly(const CefRefPtr<CefProcessMessage>& message) {
  if (auto* impl = dynamic_cast<ProcessMessageImpl*>(message.get())) impl->SetReadOnly();
}

}  // namespace cefimpl

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new cefimpl::ProcessMessageImpl(name);
}
