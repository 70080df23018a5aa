// `zenno_cef`, the page's object of native functions (shutdown, notifications,
// listeners and the like). It is installed in every context; its methods are
// added to its method map as they become part of the helper.
#pragma once

#include "cef_base.h"
#include "jsbridge/js_object_impl.h"

class ZennoCefFunctionsObject : public JSObjectImpl<ZennoCefFunctionsObject> {
 public:
  ZennoCefFunctionsObject();

 private:
  IMPLEMENT_REFCOUNTING(ZennoCefFunctionsObject);
};
