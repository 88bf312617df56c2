# Prints a DBF table as JSON, read by dbfread (an independent reader): its fields, the live
# records (memo texts included) and the number of records marked as deleted.
# Arguments: table file, encoding.
import json
import sys

from dbfread import DBF

path, encoding = sys.argv[1], sys.argv[2]
table = DBF(path, encoding=encoding, load=True)
out = {
    "fields": [[f.name, f.type, f.length, f.decimal_count] for f in table.fields],
    "records": [dict(r) for r in table.records],
    "deleted": len(table.deleted),
}
print(json.dumps(out, default=str, ensure_ascii=False))
