/*
 * Builds the message of each exception, fixed or naming the item, and passes it to exception_base.
 */
#include "orvellib/exceptions.h"

namespace orvellib {

tstring_format_error::tstring_format_error() : exception_base("Error in formatting string.") {}

namespace osutil {

no_such_item_exception::no_such_item_exception(const std::string& item)
    : exception_base("No such item: " + item) {}

}  // namespace osutil
}  // namespace orvellib
