#pragma once
// The user's insert, update and delete rights, as the host's package gives them for the
// login of the connection. Each is denied when the package answers 1; no answer (NULL)
// and any other value allow.

namespace kt {

class Connection;

struct Direitos {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

Direitos LeDireitos(Connection& conexao);

} // namespace kt
