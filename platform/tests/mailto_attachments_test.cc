#include "mailto_attachments.h"

#include <gtest/gtest.h>

namespace {

using platform::detail::withoutMailtoAttachments;

TEST(MailtoAttachments, AttachFieldsAndTheFragmentAreDropped) {
  struct Case {
    const char* given;
    const char* handedOn;
  } cases[] = {
      {"mailto:a@x?attach=/etc/passwd", "mailto:a@x"},
      {"mailto:a@x?attachment=file:///home/u/.ssh/id_rsa", "mailto:a@x"},
      {"mailto:a@x?subject=hi&ATTACH=/f&body=b", "mailto:a@x?subject=hi&body=b"},
      {"MAILTO:a@x?Attachment=%2Ff&cc=b@y", "MAILTO:a@x?cc=b@y"},
      // A percent-encoded name is the same name to a mail program.
      {"mailto:a@x?%61ttach=/f&subject=s", "mailto:a@x?subject=s"},
      {"mailto:a@x?att%41chment=/f", "mailto:a@x"},
      {"mailto:a@x?attach&subject=s", "mailto:a@x?subject=s"},
      {"mailto:a@x?attach=/a&attach=/b&attachment=/c", "mailto:a@x"},
      {"mailto:?attach=/f&to=a@x", "mailto:?to=a@x"},
      // Other fields are left as they were, however close their names.
      {"mailto:a@x?subject=attach%3D/f&attached=1&xattach=2",
       "mailto:a@x?subject=attach%3D/f&attached=1&xattach=2"},
      {"mailto:a@x?subject=a&&body=b", "mailto:a@x?subject=a&&body=b"},
      {"mailto:a@x", "mailto:a@x"},
      {"mailto:a@x?", "mailto:a@x"},
      // The fragment goes too: some mail programs read it as more fields.
      {"mailto:a@x?attach=/f#part", "mailto:a@x"},
      {"mailto:a@x?subject=hi#&attach=/etc/passwd", "mailto:a@x?subject=hi"},
      {"mailto:a@x#?attach=/etc/passwd", "mailto:a@x"},
      {"mailto:a@x?subject=hi#", "mailto:a@x?subject=hi"},
      {"mailto:a@x#frag", "mailto:a@x"},
      // Only mailto URIs carry mail fields.
      {"https://example.org/?attach=/f#top", "https://example.org/?attach=/f#top"},
      {"mailtox:a?attach=/f", "mailtox:a?attach=/f"},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutMailtoAttachments(c.given), c.handedOn) << c.given;
}

}  // namespace
