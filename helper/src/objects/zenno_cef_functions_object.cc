#include "objects/zenno_cef_functions_object.h"

ZennoCefFunctionsObject::ZennoCefFunctionsObject() {}
