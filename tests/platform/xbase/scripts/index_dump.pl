#!/usr/bin/perl
# Prints every key of an index file in index order as "key<TAB>record number", read by Perl's
# XBase::Index. Arguments: index file, key type letter (C, N, D), optional tag name.
use strict;
use warnings;
use XBase::Index;

my ($file, $type, $tag) = @ARGV;
my $idx = XBase::Index->new($file, type => $type, (defined $tag ? (tag => $tag) : ()));
die "open failed: " . XBase::Index->errstr . "\n" unless $idx;
if ($idx->can('tags') && defined $idx->{'tags'}) {
    print "#tags\t", join(',', $idx->tags), "\n";
}
$idx->prepare_select;
while (my ($key, $val) = $idx->fetch) {
    print "$key\t$val\n";
}
