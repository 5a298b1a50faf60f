#pragma once
// The database of one test program: a copy of the template kevra_modelo in the private
// cluster that tools/kevra-db.sh started (KT_PGDIR), dropped when the program ends.

#include <QString>
#include <QStringList>

#include <functional>
#include <thread>


namespace kt::teste {

// "SERVER NAME" of this program's database; creates it on first use.
QString ServidorTeste();
QString SenhaTeste();
// A connection text as the host passes it.
QString TextoConexaoTeste(const QString& empresa = QStringLiteral("1"));
// The name of this program's database. A program whose environment has KT_BANCO_TESTE
// works on that database instead (a second session started by another test program).
QString BancoTeste();
// Returns once a session of this program's database waits in pg_sleep (a trigger of the
// test holds it there); `continua` false (the other program ended) or 20 s fail.
void EsperaOutraSessaoDormir(const std::function<bool()>& continua);
// The engines' part of the library's start-up (the data form, the formats, the layout
// lookups), as a test program without windows starts.
void IniciaMotores();
// Connects Global_Library's connection to the test database (company 1).
void ConectaTeste(const QString& empresa = QStringLiteral("1"));
// Runs SQL as the owner of the objects (postgres), for fixtures the login may not write.
void ExecutaComoDono(const QString& sql);
// Host routines (schema.name) replaced for a test: their definitions are kept when the
// object is made and put back, as the owner, when it goes, however the test ends.
class RotinasTrocadas {
public:
    explicit RotinasTrocadas(const QStringList& nomes);
    ~RotinasTrocadas();
    RotinasTrocadas(const RotinasTrocadas&) = delete;
    RotinasTrocadas& operator=(const RotinasTrocadas&) = delete;

private:
    QStringList originais_;
};
// Runs a fixture file (a path under tests/fixtures) as the owner, once per program.
void CarregaFixtureSql(const QString& fixture);

// Ends a server session from a second connection, as an administrator or a restarted
// server would, and returns once the session is gone.
void EncerraSessao(int pid);
// From another thread: ends the session as soon as it waits in pg_sleep (a trigger of the
// test holds it there in the middle of its work). Join the thread afterwards.
std::thread EncerraSessaoQuandoDormir(int pid);

} // namespace kt::teste
