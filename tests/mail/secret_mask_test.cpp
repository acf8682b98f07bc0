#include <gtest/gtest.h>

#include "mail/secret_mask.h"

namespace velkaro {
namespace {

const std::string kJwt = "eyJ0eXAiOiJKV1QiLCJhbGciOiJSUzI1NiJ9.eyJhdWQiOiJodHRwczovL291dGxvb2sifQ.c2lnbmF0dXJl";

struct MaskCase {
    std::string text;
    std::string masked;
};

// Credentials and session addresses disappear from any message; the words around
// them, paths and file names stay readable.
TEST(MaskSecrets, CredentialsAndUrlQueries) {
    const std::vector<std::string> secrets = {"Sehr~Geheim.Secret_0815", "kurz"};
    const MaskCase cases[] = {
        {"Fehler bei Sehr~Geheim.Secret_0815.", "Fehler bei ***."},
        {"form: client_id=c&client_secret=Sehr%7EGeheim.Secret_0815&scope=x", "form: client_id=c&client_secret=***&scope=x"},
        {"kurz bleibt stehen", "kurz bleibt stehen"},
        // the upload address of a session, quoted by the service
        {"Upload to https://outlook.office.com/api/v2.0/Users('a')/AttachmentSessions('b')?authtoken=" + kJwt +
             " failed.",
         "Upload to https://outlook.office.com/api/v2.0/Users('a')/AttachmentSessions('b')?*** failed."},
        {"Siehe <http://127.0.0.1:8080/upload/s1?authtoken=xyz&x=1>.", "Siehe <http://127.0.0.1:8080/upload/s1?***>."},
        {"\"uploadUrl\":\"https://up.test/s?sig=abc%2Fdef\"", "\"uploadUrl\":\"https://up.test/s?***\""},
        {"Adresse 'https://up.test/s?sig=abc' abgelehnt", "Adresse 'https://up.test/s?***' abgelehnt"},
        {"Adresse https://graph.microsoft.com/v1.0/users/a@b.de ohne Abfrage.",
         "Adresse https://graph.microsoft.com/v1.0/users/a@b.de ohne Abfrage."},
        // credential values in forms, headers and JSON, in any letter case
        {"AuthToken=abc.def-1 in der Anfrage", "AuthToken=*** in der Anfrage"},
        {R"({"access_token":"eyJ0.abc","expires_in":3599})", R"({"access_token":"***","expires_in":3599})"},
        {R"({\"refresh_token\" : \"0.AAAA-bbb\"})", R"({\"refresh_token\" : \"***\"})"},
        {"id_token: abc123 und weiter", "id_token: *** und weiter"},
        {"Authorization: Bearer eyJ0eXAi.x.y / Content-Type", "Authorization: Bearer *** / Content-Type"},
        {"the access_token is invalid", "the access_token is invalid"},
        // already masked texts stay as they are
        {"client_secret=*** und https://x/y?***", "client_secret=*** und https://x/y?***"},
        // nothing token-like is touched here: file names and paths of local messages
        {"Datei /srv/out/Rechnung_RE24-0001_Baeckerei-Schmidt-GmbH.pdf fehlt",
         "Datei /srv/out/Rechnung_RE24-0001_Baeckerei-Schmidt-GmbH.pdf fehlt"},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(MaskSecrets(c.text, secrets), c.masked) << c.text;
}

// What a service wrote is also cleared of anything that looks like a token.
TEST(MaskServiceText, TokenLikeRunsToo) {
    const MaskCase cases[] = {
        {"Token " + kJwt + " abgelaufen.", "Token *** abgelaufen."},
        {"kurzes eyJ0eXAi.x.y bleibt nicht", "kurzes eyJ0eXAi.x.y bleibt nicht"},  // under 16 characters
        {"Ticket eyJ0eXAiOiJKV1Qi.ZmFrZQ beendet", "Ticket *** beendet"},
        {"Schlüssel 3q2+7wABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhsc= ungültig", "Schlüssel *** ungültig"},
        // diagnostics stay: request ids (no upper case), time stamps (no lower case), codes
        {"request-id: 7a1f0e6c-3b2d-4b8e-9f0a-1c2d3e4f5a6b, date: 2025-03-14T10:05:09.1234567Z",
         "request-id: 7a1f0e6c-3b2d-4b8e-9f0a-1c2d3e4f5a6b, date: 2025-03-14T10:05:09.1234567Z"},
        {"AADSTS7000215: Invalid client secret provided. ErrorAccessDenied MailboxNotEnabledForRESTAPI",
         "AADSTS7000215: Invalid client secret provided. ErrorAccessDenied MailboxNotEnabledForRESTAPI"},
        // and the rules of every message
        {"bei https://up.test/s?authtoken=x", "bei https://up.test/s?***"},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(MaskServiceText(c.text, {}), c.masked) << c.text;
}

} // namespace
} // namespace velkaro
