#pragma once

class AuthService;
class DraftStore;
class MessageStore;
class OKRStore;
class OrgStore;
class TaskStore;

// The real sign-in service and stores of a session, for the views (see
// AppEnvironment). A session on stand-ins (the session's own tests) has none.
struct SessionStores
{
    AuthService *auth = nullptr;
    OrgStore *orgs = nullptr;
    TaskStore *tasks = nullptr;
    DraftStore *drafts = nullptr;
    MessageStore *inbox = nullptr;
    OKRStore *okrs = nullptr;
};
