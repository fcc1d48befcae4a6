/*
 * Reads one page from JSON, with Submission::decode handling the list's elements and has_more
 * telling whether further pages exist.
 */
#include "service/SubmissionsPage.h"

#include "service/WireReader.h"

namespace vt {

SubmissionsPage SubmissionsPage::decode(const JsonValue& value) {
    const WireReader reader(value, "SubmissionsPage");
    SubmissionsPage page;
    page.submissions = reader.list("submissions", &Submission::decode);
    page.page = reader.integer("page");
    page.has_more = reader.boolean("has_more");
    return page;
}

}  // namespace vt
