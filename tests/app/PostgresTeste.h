// A private PostgreSQL server for the data module's tests: one per test
// program, started on first use (initdb, pg_ctl) on a Unix socket in a
// temporary folder and stopped when the program ends. As root the server
// runs as the unprivileged user "postgres".
#pragma once

#include <QString>

#include <string>

#include "app/data/UDados.h"

namespace vizu::teste {

// The parameters of a new, empty database on the private server (one per call).
TParametrosConexao NovoBancoPostgres();
// The socket folder of the running server.
const std::string& PastaSocketPostgres();
// Restarts the server; every open connection to it is dropped. Mode "fast"
// ends the sessions in order, "immediate" kills them as a crash would.
void ReiniciarServidorPostgres(const std::string& modo = "fast");
// Stops the server until IniciarServidorPostgres (which does nothing when it runs).
void PararServidorPostgres();
void IniciarServidorPostgres();

// A connection as one line for a child process ("sqlite:<file>" or
// "pg:<socket folder>:<database>", user "vizu"), and back.
std::string TextoDaConexao(const TParametrosConexao& parametros);
TParametrosConexao ConexaoDoTexto(const std::string& texto);

// A new temporary folder (removed by the caller).
std::string PastaTemporaria(const char* prefixo);

// The data module's options on a test root folder (ending in "/"): the
// secrets file there, and the municipality list kept there and never
// downloaded.
TOpcoesDados OpcoesDeTeste(const std::string& raiz, TVIZuIBGE& ibge);

}  // namespace vizu::teste
