// CefProcessMessage: a name and an owned argument list.
#include "common/values_impl.h"

namespace runtime::common {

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

}  // namespace runtime::common

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new runtime::common::ProcessMessageImpl(name);
}
