// A small X session manager for the end-to-end walks: the XSMP side that a
// desktop's session manager plays for its programs, driven line by line.
//   zimrel_session_manager ADDRESS_FILE
// Writes the address a client finds it by (the value of SESSION_MANAGER) into
// ADDRESS_FILE once it listens. Every client that connects is taken in without
// a key (as on one host). Reads commands on stdin:
//   shutdown none|errors|any   ends the session as a log-out does: every client
//                              is told to save with the shutdown set, in that
//                              interaction style, and once all have saved, to die
// and says what happens on stdout, a line each: "registered", "interaction
// granted", "saved" (with "failed" when a client could not), "cancelled" (a
// client's user cancelled the shutdown), "die", "gone"; it ends (status 0)
// when the session has ended and its last client is gone, or at the end of
// stdin.

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client {
    SmsConn sms;
    IceConn ice;
    bool saving = false;
};

std::vector<Client> clients;
// Every connection accepted: a client speaks XSMP (becomes one of `clients`)
// only after its first message on it.
std::vector<IceConn> connections;
bool shuttingDown = false;
bool dying = false;

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Client *clientOf(SmsConn sms)
{
    for (Client &client : clients) {
        if (client.sms == sms)
            return &client;
    }
    return nullptr;
}

void dieWhenAllSaved()
{
    if (dying)
        return;
    for (const Client &client : clients) {
        if (client.saving)
            return;
    }
    dying = true;
    say("die");
    for (const Client &client : clients)
        SmsDie(client.sms);
}

Status registerClient(SmsConn sms, SmPointer, char *previousId)
{
    std::free(previousId);
    const Status status = SmsRegisterClientReply(sms, SmsGenerateClientID(sms));
    say("registered");
    return status;
}

void interactRequest(SmsConn sms, SmPointer, int)
{
    say("interaction granted");
    SmsInteract(sms);
}

void interactDone(SmsConn, SmPointer, Bool cancelShutdown)
{
    if (!cancelShutdown || !shuttingDown)
        return;
    shuttingDown = false;
    say("cancelled");
    for (Client &client : clients) {
        client.saving = false;
        SmsShutdownCancelled(client.sms);
    }
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void phase2Request(SmsConn sms, SmPointer)
{
    SmsSaveYourselfPhase2(sms);
}

void saveYourselfDone(SmsConn sms, SmPointer, Bool success)
{
    say(success ? "saved" : "saved failed");
    if (Client *client = clientOf(sms); client && client->saving) {
        client->saving = false;
        if (shuttingDown)
            dieWhenAllSaved();
    }
}

void closeConnection(SmsConn sms, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    Client *client = clientOf(sms);
    if (!client)
        return;
    IceConn ice = client->ice;
    std::erase_if(clients, [sms](const Client &each) { return each.sms == sms; });
    std::erase(connections, ice);
    SmsCleanUp(sms);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    say("gone");
    if (shuttingDown)
        dieWhenAllSaved();
}

void setProperties(SmsConn, SmPointer, int count, SmProp **properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

Status newClient(SmsConn sms, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask
            | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask
            | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = phase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    clients.push_back({sms, SmsGetIceConnection(sms)});
    return 1;
}

Bool anyHost(char *)
{
    return True;
}

void shutDown(int style)
{
    shuttingDown = true;
    for (Client &client : clients) {
        client.saving = true;
        SmsSaveYourself(client.sms, SmSaveBoth, True, style, False);
    }
    dieWhenAllSaved();
}

bool command(const std::string &line)
{
    if (line == "shutdown none")
        shutDown(SmInteractStyleNone);
    else if (line == "shutdown errors")
        shutDown(SmInteractStyleErrors);
    else if (line == "shutdown any")
        shutDown(SmInteractStyleAny);
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ADDRESS_FILE\n", argv[0]);
        return 2;
    }
    char error[256] = {};
    if (!SmsInitialize("zimrel", "1", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listening = nullptr;
    if (!IceListenForConnections(&count, &listening, sizeof error, error)) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listening[i], anyHost);
    char *address = IceComposeNetworkIdList(count, listening);
    const std::string written = std::string(argv[1]) + ".new";
    if (FILE *file = std::fopen(written.c_str(), "w")) {
        std::fputs(address, file);
        std::fclose(file);
        std::rename(written.c_str(), argv[1]);
    }
    std::free(address);

    std::string line;
    for (;;) {
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            watched.push_back({IceGetListenConnectionNumber(listening[i]), POLLIN, 0});
        const std::vector<IceConn> now = connections;
        for (IceConn ice : now)
            watched.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (watched[0].revents) {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                return 0;
            if (byte == '\n') {
                if (!command(line))
                    std::fprintf(stderr, "unknown command: %s\n", line.c_str());
                line.clear();
            } else {
                line += byte;
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!watched[std::size_t(1 + i)].revents)
                continue;
            IceAcceptStatus accepted;
            IceConn ice = IceAcceptConnection(listening[i], &accepted);
            if (!ice)
                continue;
            // The connection setup runs to its end here: a client only starts
            // talking XSMP after it.
            IceConnectStatus status;
            while ((status = IceConnectionStatus(ice)) == IceConnectPending) {
                if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            }
            if (status == IceConnectAccepted)
                connections.push_back(ice);
            else
                IceCloseConnection(ice);
        }
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (!watched[std::size_t(1 + count) + i].revents)
                continue;
            if (IceProcessMessages(now[i], nullptr, nullptr) != IceProcessMessagesIOError)
                continue;
            // Gone without a word.
            const auto client =
                std::find_if(clients.begin(), clients.end(),
                             [&](const Client &each) { return each.ice == now[i]; });
            if (client != clients.end()) {
                closeConnection(client->sms, nullptr, 0, nullptr);
            } else {
                std::erase(connections, now[i]);
                IceCloseConnection(now[i]);
            }
        }
        if (shuttingDown && clients.empty())
            return 0;
    }
}
