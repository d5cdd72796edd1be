// The mail hand-off through xdg-email, with a recording mail client
// registered through xdg-mime in an isolated home.

#include <gtest/gtest.h>

#include <functional>

#include "FakeMailClient.h"
#include "PacketFixture.h"
#include "ParamName.h"
#include "reports/uSendSource.h"

namespace {

using reportstest::kItemName;
using reportstest::ProgressFixture;
using testsupport::FakeMailClient;
using testsupport::PrintTo;

// The recipient passed to SendPacket; the first test checks that the fake client's To field equals
// it exactly.
const std::string kSupport = "support@velmora-free.example";
// Lines are joined by CR LF, and the first test expects the client to record exactly three body
// lines without those separators.
const std::string kBody =
    "Program: [Velmora Free]\r\nVersion: [2.0.0.0]\r\nProblem description: <describe it>";

// Builds on ProgressFixture, whose listener_ records progress calls, and prepares a packet with
// one item whose archive holds the data folder's Err.log.
class MailFixture : public ProgressFixture {
 protected:
  MailFixture() {
    // Write puts the file under the fixture's data_ folder, which AddFiles searches below.
    Write("Err.log", "a line\r\n");
    packet_ = SourceSender::CreatePacket();
    // Outside a BeginUpdate bracket AddFiles writes the archive at once, so the item's file exists
    // before any test body runs.
    packet_->AddItem(kItemName).AddFiles(data_.string(), "Err.log");
    // Drops the calls made while archiving, so each test compares only the calls that sending
    // produces.
    listener_->calls.clear();
  }
  // Declared before packet_, so it is constructed before the constructor body creates the packet.
  testsupport::MailEnvironment mail_;
  std::unique_ptr<TSendSourcePacket> packet_;
};

TEST_F(MailFixture, ClientReceivesAddressSubjectBodyAndArchive) {
  FakeMailClient client(home_.home());
  EXPECT_TRUE(SourceSender::SendPacket(*packet_, kSupport, kItemName, kBody));
  ASSERT_TRUE(client.Received());
  const testsupport::ReceivedMail mail = client.Mail();
  EXPECT_EQ(mail.to, kSupport);
  EXPECT_EQ(mail.subject, kItemName);
  EXPECT_EQ(mail.bodyLines,
            (std::vector<std::string>{"Program: [Velmora Free]", "Version: [2.0.0.0]",
                                      "Problem description: <describe it>"}));
  // The one attachment is the archive that AddFiles wrote for item 0, given by its full path.
  EXPECT_EQ(mail.attachments, std::vector<std::string>{packet_->GetItem(0).GetFileName()});
  // One Start with count 0, three messages, a completion message and one Close, so the bracket
  // opened by sending is closed once it succeeds.
  EXPECT_EQ(listener_->calls,
            (std::vector<std::string>{
                "Start Preparing for sending source files... 0", "connecting to mail server...",
                "sending...", "disconnecting from mail server...", "Sending completed.", "Close"}));
}

// A packet with no items makes SendPacket return false rather than throw, with no mail and no
// progress call at all.
TEST_F(MailFixture, EmptyPacketIsNotSent) {
  FakeMailClient client(home_.home());
  packet_->Clear();
  EXPECT_FALSE(SourceSender::SendPacket(*packet_, kSupport, kItemName, kBody));
  EXPECT_FALSE(client.Received());
  EXPECT_TRUE(listener_->calls.empty());
}

struct FailureCase {
  const char* name;
  // When false no FakeMailClient is built, which gives the "no MAPI-enabled client" row its error.
  bool clientRegistered;
  std::string address;
  std::function<void(TSendSourcePacket&)> spoil;  // may be empty
  std::string error;                              // "*" stands for the archive's path
};

class MailFailureTest : public MailFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MailFailureTest, ErrorReachesCallerAndShowError) {
  const FailureCase& c = GetParam();
  // Optional, so a client exists only in rows that register one; the check at the end runs only
  // then.
  std::optional<FakeMailClient> client;
  if (c.clientRegistered) client.emplace(home_.home());
  if (c.spoil) c.spoil(*packet_);
  std::string expected = c.error;
  // Only the first '*' is replaced; for example "Attached file \"*\" not found" becomes that text
  // with item 0's archive path in quotes.
  if (const auto star = expected.find('*'); star != std::string::npos) {
    expected.replace(star, 1, packet_->GetItem(0).GetFileName());
  }
  try {
    // Every row must throw; reaching ADD_FAILURE means SendPacket returned instead.
    SourceSender::SendPacket(*packet_, c.address, kItemName, kBody);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
  // The last two calls must be Close and then Error with the same text, so the bracket is closed
  // before the error is shown, and Level returns to 0.
  ASSERT_GE(listener_->calls.size(), 2u);
  EXPECT_EQ(listener_->calls[listener_->calls.size() - 2], "Close");
  EXPECT_EQ(listener_->calls.back(), "Error " + expected);
  EXPECT_EQ(listener_->Level(), 0);
  if (client) {
    EXPECT_FALSE(client->Received());
  }
}

// For the empty address the message has two spaces, because the address is put between "Recipient
// " and " has" as it is.
INSTANTIATE_TEST_SUITE_P(
    Failures, MailFailureTest,
    ::testing::Values(
        FailureCase{.name = "NoMailClient",
                    .clientRegistered = false,
                    .address = kSupport,
                    .spoil = {},
                    .error = "There is no MAPI-enabled client on the machine"},
        FailureCase{.name = "EmptyAddress",
                    .clientRegistered = true,
                    .address = "",
                    .spoil = {},
                    .error = "Recipient  has invalid address"},
        FailureCase{.name = "AddressThatIsALinkOfItsOwn",
                    .clientRegistered = true,
                    .address = "mailto:x@y.example?attach=/etc/passwd",
                    .spoil = {},
                    .error = "Recipient mailto:x@y.example?attach=/etc/passwd has invalid address"},
        FailureCase{.name = "AddressThatLooksLikeAnOption",
                    .clientRegistered = true,
                    .address = "--attach",
                    .spoil = {},
                    .error = "Recipient --attach has invalid address"},
        FailureCase{
            .name = "MissingAttachment",
            .clientRegistered = true,
            .address = kSupport,
            .spoil =
                [](TSendSourcePacket& p) { std::filesystem::remove(p.GetItem(0).GetFileName()); },
            .error = "Attached file \"*\" not found"}),
    testsupport::RowName());

}  // namespace
