#include "policy/allow_list.h"

#include <gtest/gtest.h>

#include "policy/web_host.h"

namespace kb::policy {
namespace {

TEST(AllowList, DecidesEachAddressOnItsParsedNormalisedHostAndTheParentsApprovals) {
  ChildRules rules;
  rules.site_targets = {"example.com/kids", "www.Stories.org/", "https://192.168.1.20:8080/games",
                        "http://[2001:db8::1]/", "bücher.example/"};
  rules.also_allow = {"videos.cdn.net"};
  rules.approved_hosts = {"museum.org"};
  const struct {
    const char* what;
    std::vector<const char*> allowed, refused;
  } rows[] = {
      {"The site's own host and hosts below it on label boundaries; on www, only www and below",
       {"http://example.com/", "http://kids.example.com/", "http://a.b.kids.example.com/deep/path",
        "http://www.stories.org/", "http://pics.www.stories.org/"},
       {"http://badexample.com/", "http://example.com.evil.net/", "http://example.co/",
        "http://com/", "http://stories.org/", "http://mail.stories.org/"}},
      {"Letter case, trailing dots, user-info and ports; a backslash starts the path",
       {"HTTP://EXAMPLE.COM/", "http://Kids.Example.Com./", "http://user:secret@example.com/",
        "http://evil.net@example.com/", "http://example.com:8080/",
        "http://example.com\\@evil.net/"},
       {"http://example.com../", "http://example.com@evil.net/", "http://evil.net:80/example.com",
        "http://evil.net/?u=http://example.com/", "http://evil.net/#example.com",
        "http://evil.net\\@example.com/", "http://evil.net?@example.com/"}},
      {"Extra hosts of a site and approved hosts, with the hosts below them",
       {"https://videos.cdn.net/v/1", "https://eu.videos.cdn.net/v/1", "https://museum.org/",
        "https://kids.museum.org/"},
       {"https://cdn.net/"}},
      {"IP addresses in any form the engine might see, only exactly",
       {"http://192.168.1.20/", "http://192.168.1.20:9000/other", "http://0xC0.0xA8.1.20/",
        "http://3232235796/", "http://0300.0250.01.024/", "http://[2001:db8::1]/",
        "http://[2001:DB8:0:0:0:0:0:1]/"},
       {"http://1.192.168.1.20/", "http://192.168.1.2/", "http://168.1.20/",
        "http://[2001:db8::2]/"}},
      {"Unicode, punycode, percent-encoded and full-width names are one host; odd paths",
       {"http://xn--bcher-kva.example/", "http://XN--BCHER-KVA.EXAMPLE/",
        "http://b%C3%BCcher.example/", "http://kinder.xn--bcher-kva.example/",
        "http://%65xample.com/", "http://ｅｘａｍｐｌｅ。com/", "http://example.com/search?q=100%",
        "http://example.com/%zz/{a}|b^c`d?x=%E0%A4%A#frag%", "http://example.com/a%00b"},
       {"http://bucher.example/"}},
      {"Only http and https, with a usable host",
       {"https://example.com/"},
       {"ftp://example.com/", "file:///etc/passwd", "file://example.com/x",
        "data:text/html,<p>example.com</p>", "javascript:alert('example.com')",
        "blob:http://example.com/1234", "about:blank", "ws://example.com/",
        "view-source:http://example.com/", "http:///", "http://", "", "example.com",
        "//example.com/", "http://exa mple.com/", "http://.example.com/", "http://[::1/",
        "http://256.1.1.1/", "http://1.2.3.4.5/"}},
  };
  const AllowList list(rules);
  const TemporaryApprovals none;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* url : row.allowed)
      EXPECT_TRUE(decide(url, list, none, "Anna", 0).allowed) << url;
    for (const char* url : row.refused)
      EXPECT_FALSE(decide(url, list, none, "Anna", 0).allowed) << url;
  }
  EXPECT_EQ(decide("http://User@Kids.Example.COM.:81/", list, none, "Anna", 0).host,
            "kids.example.com");
  EXPECT_EQ(decide("javascript:1", list, none, "Anna", 0).host, "");

  EXPECT_EQ(site_host(" Example.com/kids "), "example.com");
  for (const char* none : {"ftp://example.com", "", "not a host"})
    EXPECT_EQ(site_host(none), std::nullopt) << none;
  AllowList added;
  EXPECT_TRUE(added.add_host("https://Pictures.Example.net/gallery"));
  EXPECT_FALSE(added.add_host("<b>"));
  EXPECT_TRUE(added.covers("pictures.example.net"));
  EXPECT_EQ(added.size(), 1u);

  TemporaryApprovals approvals;
  approvals.allow_for_visit("Anna", "once.example");
  approvals.allow_until("Anna", "today.example", 1000);
  EXPECT_TRUE(decide("http://once.example/", added, approvals, "Anna", 5).allowed);
  EXPECT_TRUE(decide("http://sub.today.example/", added, approvals, "Anna", 999).allowed);
  EXPECT_FALSE(decide("http://today.example/", added, approvals, "Anna", 1000).allowed);
  EXPECT_FALSE(decide("http://once.example/", added, approvals, "Ben", 5).allowed);
  approvals.end_visit("Anna");
  EXPECT_FALSE(decide("http://once.example/", added, approvals, "Anna", 5).allowed);
  EXPECT_TRUE(decide("http://today.example/", added, approvals, "Anna", 5).allowed);
}

}  // namespace
}  // namespace kb::policy
