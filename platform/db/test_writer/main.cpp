// db_test_writer: the other process of the database layer's two-process tests.
//
//   db_test_writer <database> edit|optimistic|transaction|read-first|read-first-optimistic <count>
//       adds 1 to Counter.Value <count> times, each read-modify-write through
//       Edit/Update (pessimistic, optimistic, or pessimistic inside a
//       transaction; the read-first modes read the value before Edit); a
//       change refused with 3197 or 3260 is tried again.
//       Prints "done <count> <retries>".
//   db_test_writer <database> hold|open
//       holds the record in Edit (hold) or the file open (open), prints
//       "ready" and waits for a line on its standard input.
#include "platform/db/database.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace kz::db;

namespace {

bool isConflict(const Error &error)
{
    return error.number() == engine::kDataChanged || error.number() == engine::kLockedByUser;
}

void incrementOnce(Workspace &workspace, Database &db, const std::string &mode)
{
    const bool inTransaction = mode == "transaction";
    if (inTransaction)
        workspace.beginTrans();
    try {
        Recordset counter = db.openTable(QStringLiteral("Counter"));
        counter.setLockEdits(mode != "optimistic" && mode != "read-first-optimistic");
        if (mode.rfind("read-first", 0) == 0) {
            const int read = counter.value(u"Value").toInt();
            counter.edit();
            counter.setValue(u"Value", read + 1);
        } else {
            counter.edit();
            counter.setValue(u"Value", counter.value(u"Value").toInt() + 1);
        }
        counter.update();
        if (inTransaction)
            workspace.commitTrans();
    } catch (const Error &) {
        if (inTransaction)
            workspace.rollback();
        throw;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    try {
        Workspace workspace;
        Database db = workspace.openDatabase(QString::fromLocal8Bit(argv[1]));
        const std::string mode = argv[2];
        if (mode == "hold" || mode == "open") {
            Recordset counter = db.openTable(QStringLiteral("Counter"));
            if (mode == "hold")
                counter.edit();
            std::cout << "ready" << std::endl;
            std::string line;
            std::getline(std::cin, line);
            return 0;
        }
        const int count = argc > 3 ? std::atoi(argv[3]) : 0;
        int retries = 0;
        for (int done = 0; done < count;) {
            try {
                incrementOnce(workspace, db, mode);
                ++done;
            } catch (const Error &error) {
                if (!isConflict(error))
                    throw;
                ++retries;
            }
        }
        std::cout << "done " << count << ' ' << retries << std::endl;
        return 0;
    } catch (const Error &error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}
