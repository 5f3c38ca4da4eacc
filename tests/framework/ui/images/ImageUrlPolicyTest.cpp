/*
 * Checks which strings count as absolute URIs and which image URLs may be loaded, using tables of
 * inputs and expected answers. The second table is run twice, with an empty host list and with one
 * allowed host, because the list is state shared by the whole process.
 */
#include <gtest/gtest.h>

#include "framework/ui/images/ImgSources.h"

namespace orn {
namespace {

TEST(ImageUrlPolicyTest, AbsoluteUriShapes) {
    struct Case {
        const char* name;
        bool uri;
    };
    // A scheme needs at least two characters, so "ab:c" passes while the drive path
    // "C:/icons/x.png" does not. It must start with a letter, something must follow the colon, and
    // spaces or control characters rule the string out.
    const Case cases[] = {
        {"https://a.example.com/x.png", true},
        {"file:x", true},
        {"ab:c", true},
        {"C:/icons/x.png", false},
        {"icons/x.png", false},
        {"", false},
        {"https:", false},
        {"1http://x", false},
        {"ht tp://x", false},
        {"https://a.example.com/x y", false},
        {"https://a/\x01", false},
        {"a+b-c.d:rest", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAbsoluteUri(c.name), c.uri) << c.name;
}

TEST(ImageUrlPolicyTest, SchemesAndAllowList) {
    struct Case {
        const char* url;
        bool openList;
        bool withList;
    };
    // An empty list admits any https host but no http one. With a list, http is accepted too, but
    // only for a listed host. The whole host must match: cdn.example.com.evil.org merely starts
    // with the allowed name.
    const Case cases[] = {
        {"https://cdn.example.com/a.png", true, true},
        {"https://CDN.Example.COM/a.png", true, true},
        {"https://other.example.com/a.png", true, false},
        {"https://cdn.example.com.evil.org/a.png", true, false},
        {"http://cdn.example.com/a.png", false, true},
        {"http://other.example.com/a.png", false, false},
        {"file:///etc/hosts", false, false},
        {"ftp://cdn.example.com/a.png", false, false},
        {"https://", false, false},
        {"not a url", false, false},
    };
    ImageUrlPolicy::SetAllowedHosts({});
    for (const Case& c : cases)
        EXPECT_EQ(ImageUrlPolicy::Allows(c.url), c.openList) << c.url;
    // Written in mixed case to show that case is ignored on the list side as well as in the URL.
    ImageUrlPolicy::SetAllowedHosts({"Cdn.Example.com"});
    for (const Case& c : cases)
        EXPECT_EQ(ImageUrlPolicy::Allows(c.url), c.withList) << c.url;
    // Restores the empty list so that later tests in the process do not inherit this one.
    ImageUrlPolicy::SetAllowedHosts({});
}

} // namespace
} // namespace orn
