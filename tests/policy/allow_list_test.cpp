#include "policy/allow_list.h"

#include <gtest/gtest.h>

#include "policy/web_host.h"

namespace kb::policy {
namespace {

struct Case {
  const char* url;
  bool allowed;
};

// The child's list in every case below: two sites, one with an extra host,
// an IP address site and a site given with its scheme and port.
AllowList sample_list() {
  ChildRules rules;
  rules.site_targets = {"example.com/kids", "www.Stories.org/", "https://192.168.1.20:8080/games",
                        "http://[2001:db8::1]/", "bücher.example/"};
  rules.also_allow = {"videos.cdn.net"};
  rules.approved_hosts = {"museum.org"};
  return AllowList(rules);
}

TEST(AllowList, DecidesEachAddressOnItsParsedNormalisedHost) {
  const Case cases[] = {
      // The site's own host and hosts below it on label boundaries.
      {"http://example.com/", true},
      {"https://example.com/page?x=1#top", true},
      {"http://kids.example.com/", true},
      {"http://a.b.kids.example.com/deep/path", true},
      {"http://badexample.com/", false},
      {"http://example.com.evil.net/", false},
      {"http://example.co/", false},
      {"http://com/", false},
      {"http://xample.com/", false},
      // Letter case, trailing dots, user-info and ports.
      {"HTTP://EXAMPLE.COM/", true},
      {"http://Kids.Example.Com./", true},
      {"http://example.com../", false},
      {"http://user:secret@example.com/", true},
      {"http://example.com@evil.net/", false},
      {"http://evil.net@example.com/", true},
      {"http://example.com:8080/", true},
      {"http://evil.net:80/example.com", false},
      {"http://evil.net/?u=http://example.com/", false},
      {"http://evil.net/#example.com", false},
      // A backslash starts the path, as the engine reads it.
      {"http://example.com\\@evil.net/", true},
      {"http://evil.net\\@example.com/", false},
      {"http://evil.net?@example.com/", false},
      // A site on www covers only www and below.
      {"http://www.stories.org/", true},
      {"http://pics.www.stories.org/", true},
      {"http://stories.org/", false},
      {"http://mail.stories.org/", false},
      // Extra hosts of a site and approved hosts, with the hosts below them.
      {"https://videos.cdn.net/v/1", true},
      {"https://eu.videos.cdn.net/v/1", true},
      {"https://cdn.net/", false},
      {"https://museum.org/", true},
      {"https://kids.museum.org/", true},
      // IP addresses in any form the engine might see, only exactly.
      {"http://192.168.1.20/", true},
      {"http://192.168.1.20:9000/other", true},
      {"http://0xC0.0xA8.1.20/", true},
      {"http://3232235796/", true},
      {"http://0300.0250.01.024/", true},
      {"http://1.192.168.1.20/", false},
      {"http://192.168.1.2/", false},
      {"http://168.1.20/", false},
      {"http://[2001:db8::1]/", true},
      {"http://[2001:DB8:0:0:0:0:0:1]/", true},
      {"http://[2001:db8::2]/", false},
      // Unicode and punycode names are one host.
      {"http://xn--bcher-kva.example/", true},
      {"http://XN--BCHER-KVA.EXAMPLE/", true},
      {"http://b%C3%BCcher.example/", true},
      {"http://kinder.xn--bcher-kva.example/", true},
      {"http://bucher.example/", false},
      // Percent-encoded host letters are the same host.
      {"http://%65xample.com/", true},
      // Paths, queries and fragments as the engine sends them, however odd.
      {"http://example.com/search?q=100%", true},
      {"http://example.com/%zz/{a}|b^c`d?x=%E0%A4%A#frag%", true},
      {"http://example.com/a%00b", true},
      // Only http and https.
      {"https://example.com/", true},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"file://example.com/x", false},
      {"data:text/html,<p>example.com</p>", false},
      {"javascript:alert('example.com')", false},
      {"blob:http://example.com/1234", false},
      {"about:blank", false},
      {"ws://example.com/", false},
      {"view-source:http://example.com/", false},
      // Addresses without a usable host.
      {"http:///", false},
      {"http://", false},
      {"", false},
      {"example.com", false},
      {"//example.com/", false},
      {"http://exa mple.com/", false},
      {"http://.example.com/", false},
      {"http://[::1/", false},
      {"http://256.1.1.1/", false},
      {"http://1.2.3.4.5/", false},
  };
  const AllowList list = sample_list();
  const TemporaryApprovals none;
  static_assert(std::size(cases) >= 40);
  for (const Case& c : cases)
    EXPECT_EQ(decide(c.url, list, none, "Anna", 0).allowed, c.allowed) << c.url;
}

TEST(AllowList, DecisionNamesTheNormalisedHost) {
  const AllowList list;
  const TemporaryApprovals none;
  EXPECT_EQ(decide("http://User@Kids.Example.COM.:81/", list, none, "Anna", 0).host,
            "kids.example.com");
  EXPECT_EQ(decide("http://0x7f.1/", list, none, "Anna", 0).host, "127.0.0.1");
  EXPECT_EQ(decide("http://ｅｘａｍｐｌｅ。com/", list, none, "Anna", 0).host, "example.com");
  EXPECT_EQ(decide("javascript:1", list, none, "Anna", 0).host, "");
}

TEST(AllowList, SiteTargetsAndHostsWrittenByTheParentAreRead) {
  EXPECT_EQ(site_host(" Example.com/kids "), "example.com");
  EXPECT_EQ(site_host("https://a.example.com:8443"), "a.example.com");
  EXPECT_EQ(site_host("ftp://example.com"), std::nullopt);
  EXPECT_EQ(site_host(""), std::nullopt);
  EXPECT_EQ(site_host("not a host"), std::nullopt);
  AllowList list;
  EXPECT_TRUE(list.add_host("https://Pictures.Example.net/gallery"));
  EXPECT_FALSE(list.add_host("<b>"));
  EXPECT_TRUE(list.covers("pictures.example.net"));
  EXPECT_EQ(list.size(), 1u);
}

TEST(TemporaryApprovals, LastForTheVisitOrUntilTheirMomentAndOnlyForTheirChild) {
  const AllowList empty;
  TemporaryApprovals approvals;
  approvals.allow_for_visit("Anna", "once.example");
  approvals.allow_until("Anna", "today.example", 1000);
  EXPECT_TRUE(decide("http://once.example/", empty, approvals, "Anna", 5).allowed);
  EXPECT_TRUE(decide("http://sub.today.example/", empty, approvals, "Anna", 999).allowed);
  EXPECT_FALSE(decide("http://today.example/", empty, approvals, "Anna", 1000).allowed);
  EXPECT_FALSE(decide("http://once.example/", empty, approvals, "Ben", 5).allowed);
  EXPECT_FALSE(decide("http://today.example/", empty, approvals, "Ben", 5).allowed);
  approvals.end_visit("Anna");
  EXPECT_FALSE(decide("http://once.example/", empty, approvals, "Anna", 5).allowed);
  EXPECT_TRUE(decide("http://today.example/", empty, approvals, "Anna", 5).allowed);
}

}  // namespace
}  // namespace kb::policy
