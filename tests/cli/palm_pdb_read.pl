#!/usr/bin/perl
# palm_pdb_read.pl: reads each file named on the command line with Debian's Palm::PDB, an
# independent reader of Palm databases, and prints one line per file:
#   ok<TAB>name<TAB>type<TAB>creator<TAB>records<TAB>resource(0/1)
#   fail<TAB>the reader's complaint
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

# Raw handlers for every resource database too, as its documentation shows.
&Palm::PDB::RegisterPRCHandlers("Palm::Raw", [ "", "" ]);

$SIG{__WARN__} = sub {};  # complaints it only warns about do not make a file unreadable
binmode STDOUT;
for my $path (@ARGV) {
    my $pdb = Palm::PDB->new;
    my $loaded = eval { $pdb->Load($path); 1 };
    if (!$loaded) {
        (my $error = $@ || "unknown") =~ s/[\t\n].*//s;
        print "fail\t$error\n";
        next;
    }
    my $resource = ($pdb->{attributes}{resource} || $pdb->{attributes}{ResDB}) ? 1 : 0;
    my $count = $resource ? scalar @{ $pdb->{resources} || [] } : scalar @{ $pdb->{records} || [] };
    print join("\t", "ok", $pdb->{name}, $pdb->{type}, $pdb->{creator}, $count, $resource), "\n";
}
