.class public q/HolderSubSub
.super q/HolderSub
