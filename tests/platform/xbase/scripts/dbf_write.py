#!/usr/bin/python3
"""Writes a DBF table (with memo file) with the python "dbf" library.

usage: dbf_write.py PATH db3|fp|vfp ENCODING JSONFILE

JSONFILE: {"spec": "NAME C(20); BETRAG N(10,2); GEBDAT D; AKTIV L; NOTIZ M",
           "records": [{"NAME": "...", "GEBDAT": "YYYYMMDD" or "", ...}], "delete": [0-based rows]}
"""
import datetime
import json
import sys

import dbf


def main():
    path, kind, enc, spec_file = sys.argv[1:5]
    with open(spec_file, encoding="utf-8") as f:
        spec = json.load(f)
    t = dbf.Table(path, spec["spec"], dbf_type=kind, codepage=enc)
    t.open(dbf.READ_WRITE)
    types = {}
    for n in t.field_names:
        ft = t.field_info(n).field_type
        types[n.upper()] = chr(ft) if isinstance(ft, int) else str(ft)
    for row in spec["records"]:
        vals = {}
        for k, v in row.items():
            ty = types[k.upper()]
            if ty == "D":
                v = datetime.date(int(v[0:4]), int(v[4:6]), int(v[6:8])) if v else None
            elif ty == "L":
                v = v == "T"
            vals[k.lower()] = v
        t.append(vals)
    for i in spec.get("delete", []):
        dbf.delete(t[i])
    t.close()


if __name__ == "__main__":
    main()
